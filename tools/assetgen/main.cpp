// assetgen OUTPUT_DIR [--preview DIR]: writes the game's models, textures, route, music and sound
// effects into OUTPUT_DIR. assetgen --island OUTPUT_DIR writes the terrain example's island maps
// instead, kept apart so that the game's folder (and its web download) holds only what the game
// reads. Every byte depends only on this program: running it twice gives the same files.
// --preview also writes pictures of the level seen from six sides, for level design work.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/assetgen/asset_names.h"
#include "tools/assetgen/cheese_model.h"
#include "tools/assetgen/island_map.h"
#include "tools/assetgen/level_analysis.h"
#include "tools/assetgen/level_layout.h"
#include "tools/assetgen/level_model.h"
#include "tools/assetgen/level_preview.h"
#include "tools/assetgen/music_score.h"
#include "tools/assetgen/ogg_writer.h"
#include "tools/assetgen/sky_model.h"
#include "tools/assetgen/sound_effects.h"
#include "tools/assetgen/synth.h"
#include "tools/assetgen/textures.h"

namespace {

constexpr double kPlanetRadius = 1.5;  // the game's scale for the level template
constexpr double kPlayerSpeed = 2.5;   // world units per second at full speed

bool WriteText(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

void PrintParts(const char* file, const std::vector<assetgen::ModelPart>& parts) {
  for (const assetgen::ModelPart& part : parts) {
    for (const assetgen::Surface& s : part.surfaces) {
      std::printf("%s: %s, brush %d: %d vertices, %d triangles\n", file, part.name.c_str(), s.brush_id,
                  s.VertexCount(), s.TriangleCount());
    }
  }
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "assetgen: cannot write %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--island") {
    std::filesystem::create_directories(argv[2]);
    return assetgen::WriteIslandMaps(argv[2]) ? 0 : Fail("the island's maps");
  }
  if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--preview")) {
    std::fprintf(stderr, "usage: assetgen OUTPUT_DIR [--preview DIR] | assetgen --island OUTPUT_DIR\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);
  using namespace assetgen;

  const LevelLayout layout = BuildLevelLayout();
  const std::vector<ModelPart> level = BuildLevelParts(layout);
  if (!WriteLevelModel(level, (out / kLevelModel).string())) return Fail(kLevelModel);
  if (!WriteText((out / kRouteFile).string(), RouteText(layout, kPlanetRadius))) return Fail(kRouteFile);

  if (!WriteEdgesModel(BuildEdgeParts(layout), (out / kEdgesModel).string())) return Fail(kEdgesModel);
  if (!WriteSkyModel(BuildSkyParts(), (out / kSkyModel).string())) return Fail(kSkyModel);

  const std::vector<ModelPart> cheese = BuildCheeseParts();
  if (!WriteCheeseModel(cheese, (out / kCheeseModel).string())) return Fail(kCheeseModel);

  if (!WriteTextures(out.string())) return Fail("the textures");

  // The game plays the music at volume 2.0, so it is mastered to peak at half of full scale.
  const Score score = CatsPajamasScore();
  const StereoTrack music = RenderLoop(score, 44100, 0.5);
  if (!WriteOggVorbis(music, 0.4f, "The Cat's Pajamas", (out / kMusic).string())) return Fail(kMusic);

  for (const Effect& effect : BuildSoundEffects()) {
    if (!WriteWav(effect.samples, kEffectRate, (out / effect.file).string())) return Fail(effect.file);
  }

  PrintParts(kLevelModel, level);
  PrintParts(kCheeseModel, cheese);
  const double route = PathLength(layout.route) * kPlanetRadius;
  const double walk = ShortestWalk(layout) * kPlanetRadius;
  std::printf("route: centre line %.1f world units (%.1f s), shortest walk %.1f world units (%.1f s)\n", route,
              route / kPlayerSpeed, walk, walk / kPlayerSpeed);
  if (argc == 4) {
    const std::filesystem::path preview = argv[3];
    std::filesystem::create_directories(preview);
    if (!WriteLevelPreview(layout, (preview / "level_plan.png").string())) return Fail("level_plan.png");
  }
  std::printf("%s: %.1f s loop, %d bars at %.0f beats a minute\n", kMusic, double(music.left.size()) / music.rate,
              score.beats / 4, score.beats_per_minute);
  return 0;
}
