// A fixture for tests that build entities: the world starts and ends empty, and debug-log lines
// written during a test can be read back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/entity.h"
#include "engine/core/world.h"
#include "tests/core/expect_near.h"
#include "platform/log.h"

class EntityWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetLogSink([this](const std::string& line) { log_lines.push_back(line); });
  }
  void TearDown() override {
    platform::SetLogSink(nullptr);
    while (!g_world.all_entities.empty()) g_world.all_entities.front()->FreeEntity();
    g_world.all_cameras.clear();
  }

  std::vector<std::string> log_lines;
};

// World position computed afresh (not from the cached matrix).
inline Vec3 WorldPosition(TEntity* e) {
  TEntity::TFormPoint(0, 0, 0, e, nullptr);
  return {TEntity::TFormedX(), TEntity::TFormedY(), TEntity::TFormedZ()};
}

// World direction of one of the entity's local axes.
inline Vec3 WorldAxis(TEntity* e, float x, float y, float z) {
  TEntity::TFormVector(x, y, z, e, nullptr);
  return {TEntity::TFormedX(), TEntity::TFormedY(), TEntity::TFormedZ()};
}

// Position as read through the cached matrix (refreshing it when marked).
inline Vec3 CachedPosition(TEntity* e) { return {e->EntityX(1), e->EntityY(1), e->EntityZ(1)}; }
