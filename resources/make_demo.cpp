// make_demo OUT.bmp
//
// Renders the picture shown when the viewer starts without a file: a small ray-traced scene
// (checkered ground, shaded spheres, sky) seen from a left and a right eye position, stored side
// by side (left eye in the left half) as a 24-bit uncompressed BMP. Standard library only, so it
// can run on the build host before anything else exists. No randomness: every run writes the
// same bytes.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <numbers>
#include <optional>
#include <vector>

namespace {

constexpr int kViewWidth = 1280;
constexpr int kViewHeight = 800;
constexpr int kSamplesPerAxis = 2;  // 2x2 supersampling keeps sphere edges and shadows clean.

// Wider than a human eye spacing on purpose: the scene is only a few metres deep, and this puts
// the nearest ground (in front) and the horizon (behind) 2 to 3% of the view width off the
// screen plane: clearly deep, still comfortable to fuse.
constexpr double kEyeSeparation = 0.16;

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

Vec3 operator+(Vec3 a, Vec3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(Vec3 a, double s) {
  return {a.x * s, a.y * s, a.z * s};
}
Vec3 operator*(Vec3 a, Vec3 b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z};
}
double Dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 Normalize(Vec3 a) {
  return a * (1.0 / std::sqrt(Dot(a, a)));
}
Vec3 Mix(Vec3 a, Vec3 b, double t) {
  return a * (1.0 - t) + b * t;
}

struct Sphere {
  Vec3 center;
  double radius;
  Vec3 albedo;
};

// The blue sphere is the subject the eyes converge on, so it sits on the screen plane; the red
// and purple ones are nearer and stand out of the screen, the green and gold ones recede.
constexpr int kSubject = 1;
const std::array<Sphere, 5> kSpheres = {{
    {{-0.95, 0.55, -3.4}, 0.55, {0.80, 0.10, 0.08}},
    {{0.55, 0.90, -6.2}, 0.90, {0.10, 0.28, 0.85}},
    {{1.70, 0.35, -4.4}, 0.35, {0.62, 0.22, 0.78}},
    {{-2.20, 0.75, -10.0}, 0.75, {0.14, 0.62, 0.22}},
    {{4.30, 1.10, -15.5}, 1.10, {0.95, 0.62, 0.08}},
}};

// Sun from the upper left and slightly behind the viewer, so shadows fall to the right and
// away, where both eyes can see them on the ground.
const Vec3 kSunDirection = Normalize({-0.55, 0.75, 0.25});
const Vec3 kSunColour = {1.00, 0.95, 0.86};
const Vec3 kSkyZenith = {0.20, 0.40, 0.80};
const Vec3 kSkyHorizon = {0.78, 0.85, 0.93};
const Vec3 kBounceColour = {0.30, 0.28, 0.25};
const Vec3 kGroundLight = {0.78, 0.76, 0.70};
const Vec3 kGroundDark = {0.14, 0.16, 0.20};
constexpr double kFogDensity = 0.02;

struct Ray {
  Vec3 origin;
  Vec3 direction;  // unit length
};

struct Camera {
  Vec3 position;
  Vec3 right, up, forward;
  double focal = 0;        // pixels
  double convergence = 0;  // depth along `forward` that shows with zero disparity
};

Camera MakeCamera() {
  Camera camera;
  camera.position = {0.0, 1.5, 0.0};
  const double pitch = -11.0 * std::numbers::pi / 180.0;  // look a little down at the ground
  camera.forward = {0.0, std::sin(pitch), -std::cos(pitch)};
  camera.right = {1.0, 0.0, 0.0};
  camera.up = Cross(camera.right, camera.forward);
  const double horizontal_fov = 60.0 * std::numbers::pi / 180.0;
  camera.focal = 0.5 * kViewWidth / std::tan(0.5 * horizontal_fov);
  camera.convergence = Dot(kSpheres[kSubject].center - camera.position, camera.forward);
  return camera;
}

// Both eyes look straight ahead along `forward` (no toe-in, so no vertical disparity); each
// view's window slides sideways by focal * eye / convergence so that points at the convergence
// depth land on the same pixel in both halves. Nearer points then sit further right in the left
// view than in the right one, i.e. in front of the screen.
Ray EyeRay(const Camera& camera, double eye_offset, double px, double py) {
  const double u = px - 0.5 * kViewWidth;
  const double v = 0.5 * kViewHeight - py;
  const Vec3 direction = camera.forward +
                         camera.right * (u / camera.focal - eye_offset / camera.convergence) +
                         camera.up * (v / camera.focal);
  return {camera.position + camera.right * eye_offset, Normalize(direction)};
}

std::optional<double> HitSphere(const Ray& ray, const Sphere& sphere) {
  const Vec3 oc = ray.origin - sphere.center;
  const double b = Dot(oc, ray.direction);
  const double c = Dot(oc, oc) - sphere.radius * sphere.radius;
  const double discriminant = b * b - c;
  if (discriminant < 0) return std::nullopt;
  const double root = std::sqrt(discriminant);
  constexpr double kEpsilon = 1e-6;
  if (double t = -b - root; t > kEpsilon) return t;
  if (double t = -b + root; t > kEpsilon) return t;
  return std::nullopt;
}

std::optional<double> HitGround(const Ray& ray) {
  if (ray.direction.y >= -1e-9) return std::nullopt;
  const double t = -ray.origin.y / ray.direction.y;
  if (t <= 0) return std::nullopt;
  return t;
}

struct Hit {
  double t;
  int sphere;  // -1 for the ground
};

std::optional<Hit> Trace(const Ray& ray) {
  std::optional<Hit> nearest;
  if (auto t = HitGround(ray)) nearest = Hit{*t, -1};
  for (int i = 0; i < static_cast<int>(kSpheres.size()); ++i) {
    if (auto t = HitSphere(ray, kSpheres[i]); t && (!nearest || *t < nearest->t)) {
      nearest = Hit{*t, i};
    }
  }
  return nearest;
}

bool InSunShadow(Vec3 point) {
  const Ray to_sun{point, kSunDirection};
  return std::any_of(kSpheres.begin(), kSpheres.end(),
                     [&](const Sphere& s) { return HitSphere(to_sun, s).has_value(); });
}

// How much of the sky a point still sees past the spheres (analytic, one term per sphere); it
// darkens the ground under each sphere so they look like they rest on it.
double SkyVisibility(Vec3 point, Vec3 normal, int skip_sphere) {
  double visibility = 1.0;
  for (int i = 0; i < static_cast<int>(kSpheres.size()); ++i) {
    if (i == skip_sphere) continue;
    const Vec3 to_centre = kSpheres[i].center - point;
    const double distance2 = Dot(to_centre, to_centre);
    const double facing = std::max(0.0, Dot(normal, to_centre) / std::sqrt(distance2));
    visibility *= 1.0 - facing * kSpheres[i].radius * kSpheres[i].radius / distance2;
  }
  return visibility;
}

Vec3 Sky(Vec3 direction) {
  // The view reaches only a few degrees above the horizon, so the gradient is squeezed into
  // that band rather than spread up to the zenith.
  const double height = std::clamp(direction.y / 0.3, 0.0, 1.0);
  return Mix(kSkyHorizon, kSkyZenith, std::pow(height, 0.7));
}

double Fract(double x) {
  return x - std::floor(x);
}

// Box-filtered checkerboard over the footprint of one sample, so the squares fade to an even
// grey towards the horizon instead of breaking into moire.
double CheckerAmount(double x, double z, double width_x, double width_z) {
  auto triangle = [](double p, double w) {
    return 2.0 *
           (std::abs(Fract((p - 0.5 * w) * 0.5) - 0.5) -
            std::abs(Fract((p + 0.5 * w) * 0.5) - 0.5)) /
           w;
  };
  return 0.5 - 0.5 * triangle(x, width_x + 1e-4) * triangle(z, width_z + 1e-4);
}

Vec3 GroundAlbedo(Vec3 point, const Ray& neighbour_x, const Ray& neighbour_y) {
  double width_x = 1e3, width_z = 1e3;  // neighbours past the horizon: fully averaged
  const auto tx = HitGround(neighbour_x);
  const auto ty = HitGround(neighbour_y);
  if (tx && ty) {
    const Vec3 px = neighbour_x.origin + neighbour_x.direction * *tx - point;
    const Vec3 py = neighbour_y.origin + neighbour_y.direction * *ty - point;
    width_x = std::abs(px.x) + std::abs(py.x);
    width_z = std::abs(px.z) + std::abs(py.z);
  }
  return Mix(kGroundDark, kGroundLight, CheckerAmount(point.x, point.z, width_x, width_z));
}

// `neighbour_x` / `neighbour_y` are the rays one sample to the right and one below; they only
// size the checker filter.
Vec3 Shade(const Ray& ray, const Ray& neighbour_x, const Ray& neighbour_y) {
  const std::optional<Hit> hit = Trace(ray);
  if (!hit) return Sky(ray.direction);

  const Vec3 point = ray.origin + ray.direction * hit->t;
  Vec3 normal, albedo;
  double shininess = 0, specular_strength = 0;
  if (hit->sphere < 0) {
    normal = {0.0, 1.0, 0.0};
    albedo = GroundAlbedo(point, neighbour_x, neighbour_y);
    shininess = 20.0;
    specular_strength = 0.04;
  } else {
    const Sphere& sphere = kSpheres[hit->sphere];
    normal = (point - sphere.center) * (1.0 / sphere.radius);
    albedo = sphere.albedo;
    shininess = 80.0;
    specular_strength = 0.55;
  }
  // Lift the shadow-ray origin off the surface so it does not hit its own sphere.
  const Vec3 lifted = point + normal * 1e-5;

  const double sky_light = SkyVisibility(lifted, normal, hit->sphere);
  const Vec3 ambient =
      Mix(kBounceColour, Mix(kSkyHorizon, kSkyZenith, 0.5), 0.5 + 0.5 * normal.y) * 0.45;
  Vec3 colour = albedo * ambient * sky_light;

  const double lambert = Dot(normal, kSunDirection);
  if (lambert > 0 && !InSunShadow(lifted)) {
    colour = colour + albedo * kSunColour * lambert;
    const Vec3 half_vector = Normalize(kSunDirection - ray.direction);
    const double specular =
        specular_strength * std::pow(std::max(0.0, Dot(normal, half_vector)), shininess);
    colour = colour + kSunColour * specular;
  }

  // Haze towards the horizon colour: depth cue, and hides where the ground meets the sky.
  const double fog = 1.0 - std::exp(-kFogDensity * hit->t);
  return Mix(colour, Sky({ray.direction.x, 0.0, ray.direction.z}), fog);
}

std::uint8_t ToByte(double linear) {
  // Soft shoulder instead of a hard clip for the specular highlights, then sRGB encoding.
  const double mapped = linear <= 0.8 ? linear : 0.8 + 0.2 * std::tanh((linear - 0.8) / 0.2);
  const double c = std::clamp(mapped, 0.0, 1.0);
  const double encoded = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
  return static_cast<std::uint8_t>(std::lround(std::clamp(encoded, 0.0, 1.0) * 255.0));
}

// Side-by-side picture, top row first, RGB.
struct Picture {
  int width = 2 * kViewWidth;
  int height = kViewHeight;
  std::vector<std::uint8_t> rgb = std::vector<std::uint8_t>(2 * kViewWidth * kViewHeight * 3);
};

void RenderView(const Camera& camera, double eye_offset, int x_origin, Picture& picture) {
  constexpr double kStep = 1.0 / kSamplesPerAxis;
  for (int y = 0; y < kViewHeight; ++y) {
    for (int x = 0; x < kViewWidth; ++x) {
      Vec3 sum;
      for (int sy = 0; sy < kSamplesPerAxis; ++sy) {
        for (int sx = 0; sx < kSamplesPerAxis; ++sx) {
          const double px = x + (sx + 0.5) * kStep;
          const double py = y + (sy + 0.5) * kStep;
          sum = sum + Shade(EyeRay(camera, eye_offset, px, py),
                            EyeRay(camera, eye_offset, px + kStep, py),
                            EyeRay(camera, eye_offset, px, py + kStep));
        }
      }
      const Vec3 colour = sum * (1.0 / (kSamplesPerAxis * kSamplesPerAxis));
      std::uint8_t* out =
          &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x_origin + x) * 3];
      out[0] = ToByte(colour.x);
      out[1] = ToByte(colour.y);
      out[2] = ToByte(colour.z);
    }
  }
}

void PutLe16(std::vector<std::uint8_t>& bytes, std::uint16_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutLe32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    bytes.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
  }
}

std::vector<std::uint8_t> EncodeBmp(const Picture& picture) {
  const std::uint32_t row_bytes = (static_cast<std::uint32_t>(picture.width) * 3 + 3) & ~3u;
  const std::uint32_t pixel_bytes = row_bytes * static_cast<std::uint32_t>(picture.height);
  constexpr std::uint32_t kHeaderBytes = 14 + 40;

  std::vector<std::uint8_t> bytes;
  bytes.reserve(kHeaderBytes + pixel_bytes);
  // BITMAPFILEHEADER
  bytes.push_back('B');
  bytes.push_back('M');
  PutLe32(bytes, kHeaderBytes + pixel_bytes);  // file size
  PutLe16(bytes, 0);                           // reserved
  PutLe16(bytes, 0);                           // reserved
  PutLe32(bytes, kHeaderBytes);                // offset of the pixels
  // BITMAPINFOHEADER
  PutLe32(bytes, 40);  // header size
  PutLe32(bytes, static_cast<std::uint32_t>(picture.width));
  PutLe32(bytes, static_cast<std::uint32_t>(picture.height));  // positive: bottom-up rows
  PutLe16(bytes, 1);                                           // planes
  PutLe16(bytes, 24);                                          // bits per pixel
  PutLe32(bytes, 0);                                           // BI_RGB, uncompressed
  PutLe32(bytes, pixel_bytes);
  PutLe32(bytes, 2835);  // 72 dpi, in pixels per metre
  PutLe32(bytes, 2835);
  PutLe32(bytes, 0);  // palette colours
  PutLe32(bytes, 0);  // important colours

  for (int y = picture.height - 1; y >= 0; --y) {
    const std::size_t row_start = bytes.size();
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* rgb = &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
      bytes.push_back(rgb[2]);
      bytes.push_back(rgb[1]);
      bytes.push_back(rgb[0]);
    }
    while (bytes.size() - row_start < row_bytes) bytes.push_back(0);
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_demo OUT.bmp\n";
    return 2;
  }
  const Camera camera = MakeCamera();
  Picture picture;
  RenderView(camera, -0.5 * kEyeSeparation, 0, picture);           // left eye, left half
  RenderView(camera, +0.5 * kEyeSeparation, kViewWidth, picture);  // right eye, right half
  const std::vector<std::uint8_t> bytes = EncodeBmp(picture);

  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) {
    std::cerr << "make_demo: cannot write " << argv[1] << "\n";
    std::remove(argv[1]);  // no half-written picture for the build to pick up as up to date
    return 1;
  }
  return 0;
}
