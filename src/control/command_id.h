// The program's commands. Menus, shortcuts, the control panel and the 3D output window all end in
// one of these; the values are the numbers the program has always used for them, which are also
// what a stored or posted command carries.
#pragma once

namespace tavora {

enum class CommandId : int {
  kStereoMethodFirst = 1000,  // a stereo method: its code plus this
  kStereo3DVision = 1022,
  kStereoMethodLast = 1027,
  kMovieEndedInSlideShow = 1050,
  kAvailableMemory = 1051,
  kMovieFrameCopyKey = 1052,
  kHelpKey = 1104,
  kAbout = 2040,
  kHelpWeb = 2125,
  kDeleteRecentFiles = 2149,
  kRecentFirst = 2151,  // recent pairs 1-5
  kRecentLast = 2155,
  kMakeSlideShowList = 2158,
  kMonitorPreferences = 2159,
  kFullScreenOwnMonitor = 2160,
  kSwap = 3005,
  kMovieMute = 3010,
  kHelpFile = 3304,
  kOpen360 = 4000,
  kAskStereoFile = 4002,
  kOpenStereoFile = 4003,
  kAskLeftFile = 4004,
  kOpenPair = 4005,
  kExit = 4006,
  kNext = 4007,
  kPrevious = 4008,
  kSlideShow = 4009,
  kFullScreenBySelection =
      4010,  // the typed picture number, else full screen on the chosen monitors
  kPreferences = 4011,
  kAskList = 4012,
  kOpenList = 4013,
  kMoviePause = 4014,
  kMovieRestart = 4015,
  kFit = 4016,
  kNormalSize = 4017,
  kZoomIn = 4018,
  kZoomOut = 4019,
  kMovieNextFrame = 4020,
  kMoviePreviousFrame = 4021,
  kFloatFront = 4023,
  kFloatBack = 4024,
  kUnusedCtrlLeft = 4025,
  kUnusedCtrlRight = 4026,
  kUnusedCtrlUp = 4027,
  kUnusedCtrlDown = 4028,
  kReload = 4029,
  kFloatReset = 4030,
  kFloatResetDown = 4031,
  kComment = 4032,
  kHelpToggle = 4034,
  kUnusedD = 4035,
  kControlPanel = 4037,
  kMovieFrameCopy = 4038,
  kAddJpegComment = 4039,
  kUnusedB = 4040,
  kDoubleWidth = 4042,
  kMovieRateUp = 4043,
  kMovieRateDown = 4044,
  kHalfWidth = 4045,
  kFolderWatch = 4046,
  kHighQuality = 4047,
  kShow360 = 4048,
  kMovieRateFirst = 4051,  // rates 1.0 to 9.0
  kMovieRateLast = 4059,
  kPanorama = 4060,
  kCycleWidth = 4061,
  kDigitFirst = 5000,  // go-to digits 0-9
  kDigitLast = 5009,
};

constexpr int ToInt(CommandId id) {
  return static_cast<int>(id);
}
constexpr bool InRange(CommandId id, CommandId first, CommandId last) {
  return ToInt(id) >= ToInt(first) && ToInt(id) <= ToInt(last);
}
// The member of a numbered run: the stereo methods, digits, recent pairs, movie rates.
constexpr CommandId Nth(CommandId first, int n) {
  return static_cast<CommandId>(ToInt(first) + n);
}
constexpr int IndexIn(CommandId id, CommandId first) {
  return ToInt(id) - ToInt(first);
}
constexpr CommandId StereoMethodCommand(int code) {
  return Nth(CommandId::kStereoMethodFirst, code);
}

}  // namespace tavora
