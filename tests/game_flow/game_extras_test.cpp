// The game's additions, played from the end-to-end tests' replays: the keys line on the title
// screen, the arrow that points the way while playing, the session's best time on the end
// screens, and the sound effects heard through the audio loopback. With --plain none of them is
// there.
#include <algorithm>
#include <cmath>
#include <vector>

#include "game/extras.h"
#include "tests/game_flow/game_fixture.h"

namespace {

using game_fixture::GameFlow;
using game_fixture::ReplayText;

constexpr bool kAdditions = false;  // the plain argument of Start
constexpr int kRate = 44100;
constexpr int kSamplesPerFrame = kRate / 60;
constexpr int kWinFrame = 1421;  // the win replay reaches the cheese here (tests/e2e)

bool Gold(int r, int g, int b) { return r > 200 && g > 160 && g < 240 && b < 120; }

// The keys line comes in with the first "Press Space" and stays while it blinks.
TEST_F(GameFlow, TheTitleNamesTheKeysUnderPressSpace) {
  Game& g = Start("", {29, 30, 60}, kAdditions);
  for (int frame = 1; frame <= 60; ++frame) ASSERT_TRUE(g.Frame());
  const struct {
    int frame;
    bool shown;
  } kFrames[] = {{29, false}, {30, true}, {60, true}};
  for (const auto& f : kFrames) {
    auto image = platform::LoadPixmap(Shot(f.frame))->ToRGBA();
    const int bright = BrightPixels(*image, 200, 442, 600, 460);
    if (f.shown) {
      EXPECT_GT(bright, 150) << "frame " << f.frame << ": " << kKeysHint;
    } else {
      EXPECT_LT(bright, 10) << "frame " << f.frame;  // a star or two at most
    }
  }
}

TEST_F(GameFlow, PlainTitleHasNoKeysLine) {
  Game& g = Start("", {30});
  EXPECT_EQ(g.extras, nullptr);
  for (int frame = 1; frame <= 30; ++frame) ASSERT_TRUE(g.Frame());
  auto image = platform::LoadPixmap(Shot(30))->ToRGBA();
  EXPECT_EQ(BrightPixels(*image, 0, 430, 800, 470), 0);
}

// All the way to the cheese the arrow stands near the window's edge, drawn in the cheese's gold;
// it goes once the cone is within 12 degrees of the cheese, which is then in plain view.
TEST_F(GameFlow, TheArrowPointsTheWayUntilTheCheeseIsNear) {
  Game& g = Start(ReplayText("win.replay"), {400}, kAdditions);
  int shown = 0;
  for (int was = g.state; g.framesRun() < kWinFrame - 1 && g.Frame(); was = g.state) {
    if (was != kPlaying || g.state != kPlaying) continue;  // the arrow is drawn by the playing state
    const bool near = g.angleToCheese() < 12;
    ASSERT_EQ(g.extras->arrowShown(), !near) << "frame " << g.framesRun();
    if (!g.extras->arrowShown()) continue;
    ++shown;
    const float ex = (g.extras->arrowX() - 400) / 330, ey = (g.extras->arrowY() - 300) / 230;
    EXPECT_NEAR(ex * ex + ey * ey, 1.0f, 1e-3f) << "frame " << g.framesRun();
    if (g.framesRun() == 400) {
      auto image = platform::LoadPixmap(Shot(400))->ToRGBA();
      const int x = static_cast<int>(g.extras->arrowX()), y = static_cast<int>(g.extras->arrowY());
      EXPECT_GT(CountPixels(*image, std::max(0, x - 40), std::max(0, y - 40), std::min(800, x + 40),
                            std::min(600, y + 40), Gold),
                40);
    }
  }
  EXPECT_GT(shown, 1000);
  EXPECT_FALSE(g.extras->arrowShown()) << "the cheese is in view at the end";
}

TEST_F(GameFlow, TheBestTimeOfTheSessionShowsOnTheEndScreens) {
  Game& g = Start(ReplayText("win.replay"), {1440}, kAdditions);
  EXPECT_EQ(g.extras->bestSeconds(), -1);
  while (g.framesRun() < 1440 && g.Frame()) {
  }
  ASSERT_EQ(g.state, kWon);
  EXPECT_EQ(g.extras->bestSeconds(), 23);
  EXPECT_TRUE(g.extras->newBest());
  auto image = platform::LoadPixmap(Shot(1440))->ToRGBA();
  // "new best this session: 00:23", in gold at (400, 452), between the you-took line and "press
  // space to try again".
  EXPECT_GT(CountPixels(*image, 250, 440, 550, 465, Gold), 150);

  // Only a quicker win replaces the best; the line stays on every end screen.
  g.extras->Won(0, 30);
  EXPECT_EQ(g.extras->bestSeconds(), 23);
  EXPECT_FALSE(g.extras->newBest());
  g.extras->Won(0, 19);
  EXPECT_EQ(g.extras->bestSeconds(), 19);
  EXPECT_TRUE(g.extras->newBest());
  g.extras->Won(1, 2);
  EXPECT_EQ(g.extras->bestSeconds(), 19);
  g.Restart();
  EXPECT_FALSE(g.extras->newBest()) << "a new attempt has set no best yet";
}

TEST_F(GameFlow, PlainEndScreenHasNoBestTime) {
  Game& g = Start(ReplayText("win.replay"), {1440});
  while (g.framesRun() < 1440 && g.Frame()) {
  }
  ASSERT_EQ(g.state, kWon);
  auto image = platform::LoadPixmap(Shot(1440))->ToRGBA();
  EXPECT_EQ(CountPixels(*image, 0, 430, 800, 470, Gold), 0);
  EXPECT_EQ(BrightPixels(*image, 0, 430, 800, 470), 0);
}

// The mix, frame by frame, through the audio loopback with the music muted: only the effects
// are heard.
class GameSound : public GameFlow {
 protected:
  void SetUp() override {
    GameFlow::SetUp();
    platform::OpenAudioLoopback(kRate);
  }

  Game& StartMuted(const std::string& replay, bool plain) {
    Game& g = Start(replay, {}, plain);
    platform::SetChannelVolume(g.musicChannel, 0);
    return g;
  }

  // Runs frames up to last, mixing a frame's worth of sound after each; returns the RMS of
  // every frame's mix (index 1 is frame 1) and the loudest sample.
  std::vector<double> Listen(Game& g, int last, double* peak = nullptr) {
    std::vector<double> rms(1, 0.0);
    std::vector<float> mix(2 * kSamplesPerFrame);
    double loudest = 0;
    while (g.framesRun() < last && g.Frame()) {
      platform::RenderAudio(mix.data(), kSamplesPerFrame);
      double sum = 0;
      for (float v : mix) {
        sum += double(v) * v;
        loudest = std::max(loudest, std::abs(double(v)));
      }
      rms.push_back(std::sqrt(sum / mix.size()));
    }
    if (peak) *peak = loudest;
    return rms;
  }

  static double Loudest(const std::vector<double>& rms, int from, int to) {
    return *std::max_element(rms.begin() + from, rms.begin() + std::min<int>(to + 1, rms.size()));
  }
};

TEST_F(GameSound, StartCueFootstepsAndWinChimeAreHeardAtTheirMoments) {
  Game& g = StartMuted(ReplayText("win.replay"), kAdditions);
  double peak = 0;
  const std::vector<double> rms = Listen(g, kWinFrame + 40, &peak);
  ASSERT_EQ(g.state, kWon);
  EXPECT_EQ(Loudest(rms, 1, 29), 0.0) << "the title screen is silent but for the music";
  EXPECT_GT(Loudest(rms, 30, 45), 0.03) << "the start cue as Space starts the attempt";
  // Footsteps all along the walk: many short bursts with quiet between them.
  int bursts = 0;
  for (int f = 100; f < kWinFrame; ++f) {
    if (rms[f] > 0.01 && rms[f - 1] <= 0.01) ++bursts;
  }
  EXPECT_GT(g.extras->steps(), 60);
  EXPECT_GT(bursts, 40);
  const double steps = Loudest(rms, 100, kWinFrame - 1);
  const double chime = Loudest(rms, kWinFrame, kWinFrame + 40);
  EXPECT_GT(chime, 0.05) << "the chime at the cheese";
  EXPECT_GT(chime, steps) << "the chime stands out over the footsteps";
  // Under the music, which peaks at full scale (half scale at volume 2.0).
  EXPECT_LT(peak, 0.6);
}

TEST_F(GameSound, FallingOffWhooshes) {
  Game& g = StartMuted(ReplayText("fall.replay"), kAdditions);
  int left_surface = 0;
  std::vector<double> rms(1, 0.0);
  std::vector<float> mix(2 * kSamplesPerFrame);
  while (g.framesRun() < 200 && g.Frame()) {
    if (left_surface == 0 && g.state == kPlaying && g.thePlayer->allowMove == 0) left_surface = g.framesRun();
    platform::RenderAudio(mix.data(), kSamplesPerFrame);
    double sum = 0;
    for (float v : mix) sum += double(v) * v;
    rms.push_back(std::sqrt(sum / mix.size()));
  }
  ASSERT_GT(left_surface, 0);
  EXPECT_TRUE(g.extras->fallHeard());
  // The whoosh swells over the first half second after the cone leaves the surface, louder
  // than any footstep before it.
  EXPECT_GT(Loudest(rms, left_surface + 10, left_surface + 40), 0.04);
  EXPECT_GT(Loudest(rms, left_surface + 10, left_surface + 40), 1.5 * Loudest(rms, 60, left_surface - 1));
}

TEST_F(GameSound, PlainIsSilentButForTheMusic) {
  Game& g = StartMuted(ReplayText("win.replay"), true);
  const std::vector<double> rms = Listen(g, kWinFrame + 40);
  ASSERT_EQ(g.state, kWon);
  EXPECT_EQ(Loudest(rms, 1, kWinFrame + 40), 0.0);
}

}  // namespace
