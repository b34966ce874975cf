// A clean platform and save folder for each test of the game state: a scripted backend over a
// temporary folder, the slot and settings statics reset, and a small game database for items,
// characters and level-ups.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/CloudSave.h"
#include "game/GameProps.h"
#include "game/SaveTools.h"
#include "game/State.h"
#include "hxd/Save.h"
#include "mobile/Cloud.h"
#include "mobile/Social.h"
#include "mobile/TestBackend.h"

class StateTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs every delayed call queued so far (answers of the platform that come later).
    void runQueued();
    std::string docs() const { return root + "/docs"; }
    std::string slotFile(int n) const { return docs() + "/Qornval2" + std::to_string(n) + ".sav"; }
    static rt::String text(const rt::Ref<State>& s) { return hxd::Save::serialize(rt::Value(s)); }
    // Trace lines written while the test runs.
    std::vector<std::string> traces;

    std::string root;
    mobile::TestBackend* platform = nullptr;

private:
    std::unique_ptr<mobile::Backend> previous_;
    State::Services services_;
    rt::String prefix_;
};
