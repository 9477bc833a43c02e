// make_iz3d_table OUT.cpp
//
// Writes the lookup table of the iZ3D output as a C++ source file defining
//   const unsigned char tavora::kIz3dTable[393216];
// Standard library only, so it runs on the build host; no randomness, every run writes the same
// bytes.
//
// Layout: T[y][x][k] at byte ((y * 512) + x) * 3 + k, y = 255 - q, x = p (rear) or 256 + p
// (front), k = 0 blue, 1 green, 2 red; p is the value of the eye that selects the column, q that
// of the eye that selects the row, per channel.
//
// The light model of the monitor
// ------------------------------
// An iZ3D monitor stacks two panels. The rear panel is an ordinary colour panel: it emits the
// light, R per channel. The front panel turns the polarisation of that light per pixel, and the
// viewer's glasses (one polariser per eye) turn the polarisation into a split: a fraction 1 - g
// reaches the column eye, g the row eye. Codes on both panels are gamma 2.2: a code c stands
// for the linear light (c / 255)^2.2.
//
// 1. Each eye wants its own picture's light: Lp = (p / 255)^2.2, Lq = (q / 255)^2.2.
// 2. The split follows the light: g = Lq / (Lp + Lq). Equal eyes give g = 1/2.
// 3. The rear emits what both eyes share, normalised so that the half-and-half state shows the
//    picture as it is: R = (Lp + Lq) / 2 / Tk(g). The front panel passes the least light in its
//    half-and-half state (the light leaves it elliptically polarised) and more in its fully
//    switched states; Tk(g) is that throughput relative to the half-and-half state: 1 at
//    g = 1/2, rising along (1 - 2g)^2 to its measured value at each end. It depends on the
//    channel because the liquid crystal turns blue, green and red light by different amounts.
//    Every eye then receives exactly half its own picture's light, and R never exceeds 1 since
//    Tk >= 1.
// 4. The front code follows the front panel's own response: the split g needs the code
//    255 * g^(1 / gf), with gf = ln 2 / ln 1.5 (about 1.71), the response at which an even
//    split is code 170 = 2/3 of full scale. The drive keeps codes 0 and 255 free for its
//    response-time overdrive, so front codes are held to 1..254.
// 5. The rear code is 255 * R^(1 / 2.2), rounded, never below 1: 1 is the rear panel's measured
//    black (and zero light in the renderer's own linear scale, which rounds (1/255)^2.2 to 0).
//
// Calibration (measured per channel, blue, green, red):
//   rear code with the column eye alone at full light (p = 255, q = 0): 151, 168, 167;
//   rear code with the row eye alone at full light (p = 0, q = 255):    163, 170, 171.
// They fix the end throughputs: T = 0.5 / (code / 255)^2.2.
//   front rest codes of an unlit pixel (p = q = 0, where the split is undefined): 163, 170, 171.
//
// How the fixed entries come out: p = q = v gives g = 1/2, T = 1, R = Lv, so rear v and front
// 170; p = 255, q = 0 gives g = 0, R = 0.5 / T at the column end, the calibrated codes, and the
// front code 0 held to 1; p = 0, q = 255 likewise gives the row-end codes and front 254;
// p = q = 0 carries no light: rear 1 (the floor) and the front rest codes. The generator checks
// each of these and fails the build when one does not come out exactly.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <vector>

namespace {

constexpr int kColumns = 512;
constexpr int kTableSize = 256 * kColumns * 3;
constexpr double kGamma = 2.2;

constexpr std::array<int, 3> kRearColumnOnly = {151, 168, 167};
constexpr std::array<int, 3> kRearRowOnly = {163, 170, 171};
constexpr std::array<int, 3> kFrontRest = {163, 170, 171};

double Decode(int code) {
  return std::pow(code / 255.0, kGamma);
}

int Encode(double light) {
  return int(std::floor(255.0 * std::pow(std::max(light, 0.0), 1.0 / kGamma) + 0.5));
}

// Front-panel throughput in split state g, relative to the half-and-half state.
double Throughput(double g, int k) {
  const double end = g <= 0.5 ? 0.5 / Decode(kRearColumnOnly[k]) : 0.5 / Decode(kRearRowOnly[k]);
  const double d = 1.0 - 2.0 * g;
  return 1.0 + (end - 1.0) * d * d;
}

struct Cell {
  int rear, front;
};

Cell Model(int p, int q, int k) {
  if (p == 0 && q == 0) return {1, kFrontRest[k]};
  const double lp = Decode(p), lq = Decode(q);
  const double g = lq / (lp + lq);
  const double rear = (lp + lq) / 2.0 / Throughput(g, k);
  const double front_gamma = std::log(2.0) / std::log(1.5);
  const int front = int(std::floor(255.0 * std::pow(g, 1.0 / front_gamma) + 0.5));
  return {std::max(Encode(rear), 1), std::clamp(front, 1, 254)};
}

size_t Offset(int y, int x, int k) {
  return (size_t(y) * kColumns + size_t(x)) * 3 + size_t(k);
}

std::vector<unsigned char> BuildTable() {
  std::vector<unsigned char> table(kTableSize);
  for (int q = 0; q < 256; ++q)
    for (int p = 0; p < 256; ++p)
      for (int k = 0; k < 3; ++k) {
        const Cell c = Model(p, q, k);
        table[Offset(255 - q, p, k)] = (unsigned char)c.rear;
        table[Offset(255 - q, 256 + p, k)] = (unsigned char)c.front;
      }
  return table;
}

bool Expect(const std::vector<unsigned char>& t, int p, int q, std::array<int, 3> rear,
            std::array<int, 3> front) {
  bool ok = true;
  for (int k = 0; k < 3; ++k) {
    const int r = t[Offset(255 - q, p, k)], f = t[Offset(255 - q, 256 + p, k)];
    if (r != rear[k] || f != front[k]) {
      std::cerr << "make_iz3d_table: p=" << p << " q=" << q << " channel " << k << ": rear " << r
                << " front " << f << ", expected " << rear[k] << " and " << front[k] << "\n";
      ok = false;
    }
  }
  return ok;
}

bool CheckFixedEntries(const std::vector<unsigned char>& t) {
  bool ok = true;
  for (int v = 1; v < 256; ++v) ok &= Expect(t, v, v, {v, v, v}, {170, 170, 170});
  ok &= Expect(t, 255, 0, kRearColumnOnly, {1, 1, 1});
  ok &= Expect(t, 0, 255, kRearRowOnly, {254, 254, 254});
  ok &= Expect(t, 0, 0, {1, 1, 1}, kFrontRest);
  return ok;
}

bool WriteSource(const std::vector<unsigned char>& t, const char* path) {
  std::ofstream out(path, std::ios::binary);
  out << "// Generated by make_iz3d_table: the iZ3D light model. Do not edit.\n"
         "namespace tavora {\n"
         "extern const unsigned char kIz3dTable[393216];\n"
         "const unsigned char kIz3dTable[393216] = {\n";
  char number[8];
  for (size_t i = 0; i < t.size(); ++i) {
    std::snprintf(number, sizeof number, "%d,", t[i]);
    out << number << ((i + 1) % 24 == 0 ? "\n" : "");
  }
  out << "};\n}  // namespace tavora\n";
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_iz3d_table OUT.cpp\n";
    return 2;
  }
  const std::vector<unsigned char> table = BuildTable();
  if (!CheckFixedEntries(table)) return 1;
  if (!WriteSource(table, argv[1])) {
    std::cerr << "make_iz3d_table: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
