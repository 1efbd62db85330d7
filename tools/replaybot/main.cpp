// replaybot: makes the end-to-end replays by playing the game with a controller.
//
//   replaybot win OUT.replay      start, walk the route to the cheese, win, restart once
//   replaybot fall OUT.replay     start, walk off the start pad into a gap, fall, restart once
//
// Run it from the asset folder (it loads the game's models and level_route.txt). The controller
// reads the game's state directly; the replay it writes holds only key presses, so replaying it
// with `stay_aboard --unpaced --seed 7 --replay OUT.replay` reproduces the same run.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/game.h"
#include "platform/platform.h"

namespace {

constexpr int kUp = 0x26, kDown = 0x28, kLeft = 0x25, kRight = 0x27, kSpace = 32;

struct Vec {
  float x = 0, y = 0, z = 0;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(Vec a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(Vec a) { return std::sqrt(Dot(a, a)); }
Vec Unit(Vec a) {
  float l = Length(a);
  return l > 0 ? a * (1 / l) : a;
}
float AngleDeg(Vec a, Vec b) {
  float c = Dot(Unit(a), Unit(b));
  c = c > 1 ? 1 : c < -1 ? -1 : c;
  return std::acos(c) * 57.2957795f;
}

Vec Position(TEntity* e) { return {EntityX(e, 1), EntityY(e, 1), EntityZ(e, 1)}; }
Vec Direction(TEntity* from, float x, float y, float z) {
  TFormVector(x, y, z, from, nullptr);
  return {TFormedX(), TFormedY(), TFormedZ()};
}

std::vector<Vec> LoadRoute(const std::string& path) {
  std::vector<Vec> route;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    Vec v;
    if (words >> v.x >> v.y >> v.z) route.push_back(v);
  }
  return route;
}

// Writes a replay line whenever the pressed keys change.
class ReplayWriter {
 public:
  explicit ReplayWriter(const std::string& path) : out_(path) {
    out_ << "# Made by tools/replaybot; replay with: stay_aboard --unpaced --seed 7 --replay FILE\n";
  }
  void Frame(int frame, const platform::InputState& state) {
    if (frame != 1 && state == last_) return;
    last_ = state;
    out_ << frame;
    for (int vk : state.keys) out_ << ' ' << platform::KeyToken(vk);
    out_ << '\n';
  }

 private:
  std::ofstream out_;
  platform::InputState last_;
};

// Steering: the keys whose direction, in the camera's screen axes, best matches the wanted
// change of velocity over the surface.
platform::InputState Steer(Game& game, Vec wanted_velocity) {
  platform::InputState keys;
  Vec now = Position(game.thePlayer->piv);
  Vec last{game.thePlayer->lastX, game.thePlayer->lasty, game.thePlayer->lastz};
  Vec change = wanted_velocity - (now - last);
  Vec right = Direction(game.camera, 1, 0, 0);
  Vec up = Direction(game.camera, 0, 1, 0);
  float a = Dot(change, Unit(right)), b = Dot(change, Unit(up));
  if (std::sqrt(a * a + b * b) < 0.004f) return keys;  // close enough: coast
  float angle = std::atan2(a, b) * 57.2957795f;  // 0 = screen up, 90 = screen right
  int sector = static_cast<int>(std::lround(angle / 45.0f));
  sector = ((sector % 8) + 8) % 8;
  static const std::vector<std::vector<int>> kSectors = {
      {kUp}, {kUp, kRight}, {kRight}, {kDown, kRight}, {kDown}, {kDown, kLeft}, {kLeft}, {kUp, kLeft}};
  keys.keys = kSectors[sector];
  std::sort(keys.keys.begin(), keys.keys.end());
  return keys;
}

struct Bot {
  Game& game;
  std::vector<Vec> route;
  std::size_t next = 0;

  bool Landed() const {
    Vec p = Position(game.thePlayer->piv) - Position(game.level->centerPivot);
    Vec s = Position(game.level->surfacePiv) - Position(game.level->centerPivot);
    return Length(p) - Length(s) < 0.02f;
  }

  // Follows the route: aims at the waypoint a little ahead of the nearest one, slower where
  // the route turns.
  platform::InputState FollowRoute() {
    Vec centre = Position(game.level->centerPivot);
    Vec p = Unit(Position(game.thePlayer->piv) - centre);
    while (next + 1 < route.size() && AngleDeg(p, route[next]) < 6.0f) ++next;
    std::size_t aim = std::min(next + 1, route.size() - 1);
    Vec target = route[aim];
    Vec tangent = Unit(target - p * Dot(target, p));
    // Turn ahead: the angle between this segment and the one a few waypoints on.
    float turn = 0;
    if (aim + 3 < route.size()) {
      Vec s1 = route[aim] - route[next];
      Vec s2 = route[aim + 3] - route[aim];
      turn = AngleDeg(s1, s2);
    }
    float speed = turn > 50 ? 0.018f : turn > 25 ? 0.026f : 0.036f;
    return Steer(game, tangent * speed);
  }
};

int Run(const std::string& mode, const std::string& out_path) {
  platform::RunOptions options;
  options.unpaced = true;
  options.seeded = true;
  options.seed = 7;
  Game game(options);
  game.StartUp();
  platform::SetInjectedInput(true);
  ReplayWriter writer(out_path);
  Bot bot{game, LoadRoute("level_route.txt")};
  if (bot.route.empty()) {
    std::fprintf(stderr, "replaybot: no route in level_route.txt (run from the asset folder)\n");
    return 1;
  }

  platform::InputState previous;
  int ended_at = 0;
  int restarts = 0;
  const int kGoal = mode == "win" ? kWon : kFellOff;
  for (int frame = 1; frame < 20000; ++frame) {
    platform::InputState keys;
    if (game.state == kTitle) {
      if (frame == 30) keys.keys = {kSpace};
    } else if (game.state == kPlaying && restarts == 0) {
      if (bot.Landed() || frame > 400) {
        if (mode == "win") {
          keys = bot.FollowRoute();
        } else {
          keys.keys = {kLeft};  // off the start pad sideways, into the gap
        }
      }
    } else if (game.state == kFellOff || game.state == kWon) {
      if (ended_at == 0) ended_at = frame;
      if (game.state != kGoal) {
        std::fprintf(stderr, "replaybot: the %s run ended in state %d at frame %d\n", mode.c_str(),
                     game.state, frame);
        return 1;
      }
      if (frame == ended_at + 90) {
        keys.keys = {kSpace};  // try again
        ++restarts;
      }
    } else if (game.state == kPlaying && restarts > 0 && frame > ended_at + 150) {
      std::printf("replaybot: %s after %d frames, restarted at %d\n", mode.c_str(), ended_at, ended_at + 90);
      writer.Frame(frame, platform::InputState{});
      return 0;
    }
    platform::ApplyInputState(previous, keys);
    writer.Frame(frame, keys);
    previous = keys;
    game.Frame();
  }
  std::fprintf(stderr, "replaybot: gave up, state %d, waypoint %zu of %zu\n", game.state, bot.next,
               bot.route.size());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::string(argv[1]) != "win" && std::string(argv[1]) != "fall")) {
    std::fprintf(stderr, "usage: replaybot win|fall OUT.replay\n");
    return 2;
  }
  return Run(argv[1], argv[2]);
}
