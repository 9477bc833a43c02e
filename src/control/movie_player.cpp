/*
 * Lists the commands a movie player takes, and gives the player used when movies cannot be played:
 * it tells the user and fails each open.
 */
#include "control/movie_player.h"

#include <algorithm>

namespace tavora {

namespace {

constexpr CommandId kMovieCommands[] = {
    CommandId::kMoviePause,
    CommandId::kMovieRestart,
    CommandId::kMovieNextFrame,
    CommandId::kMoviePreviousFrame,
    CommandId::kMovieRateUp,
    CommandId::kMovieRateDown,
    Nth(CommandId::kMovieRateFirst, 0),
    Nth(CommandId::kMovieRateFirst, 1),
    Nth(CommandId::kMovieRateFirst, 2),
    Nth(CommandId::kMovieRateFirst, 3),
    Nth(CommandId::kMovieRateFirst, 4),
    Nth(CommandId::kMovieRateFirst, 5),
    Nth(CommandId::kMovieRateFirst, 6),
    Nth(CommandId::kMovieRateFirst, 7),
    Nth(CommandId::kMovieRateFirst, 8),
    CommandId::kMovieFrameCopy,
    CommandId::kMovieFrameCopyKey,
    CommandId::kControlPanel,
    CommandId::kMovieMute,
};
// Compilation fails if the rate range no longer ends at the ninth Nth entry, so the nine rows
// above stay the whole range.
static_assert(Nth(CommandId::kMovieRateFirst, 8) == CommandId::kMovieRateLast);

}  // namespace

std::span<const CommandId> MovieCommands() {
  return kMovieCommands;
}

bool IsMovieCommand(CommandId id) {
  // A linear search of the 19 listed commands.
  return std::find(std::begin(kMovieCommands), std::end(kMovieCommands), id) !=
         std::end(kMovieCommands);
}

bool NullMoviePlayer::Open(const std::string& left, const std::string& right) {
  (void)right;
  // The message names the left file; the right one plays no part.
  shell_.MessageBox("Movies cannot be played by this build of Tavora.", left,
                    MessageIcon::kWarning);
  return false;
}

}  // namespace tavora
