// The backup a player asks for on either menu: made whatever the first change's gate and
// backup= say, with no story too, locked and labelled; the story's first change then makes no
// second copy.

#include "backup/backup_record.h"
#include "changes/score_changes.h"
#include "commands/commands.h"
#include "fake_host.h"
#include "host/data_layout.h"
#include "settings/settings.h"
#include "story/poll.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct BackupOnDemand : ::testing::Test {
    fs::path root, saves, backups;
    void SetUp() override {
        bind_fake_host();
        root = std_path(test_scratch_folder()) / "game";
        saves = root / "saves";
        fs::create_directories(saves);
        std::ofstream(saves / "a.sav", std::ios::binary) << std::string(1000, 'a');
        fs::create_directories(root / "Varleck");
        place_data_folder(to_path(root / "Varleck"));
        backups = root / "Varleck" / "backups";
        test_platform.profile["varleck.saves"] = saves.u16string();
        Settings values;
        values.backup = false; // asked for, a backup is made all the same
        use_settings(values);
        set_message_line("");
    }
    int count() const {
        int found = 0;
        if (fs::exists(backups))
            for ([[maybe_unused]] const auto& entry : fs::directory_iterator(backups)) ++found;
        return found;
    }
    BackupRecord only_record() const {
        BackupRecord record;
        std::string refusal;
        for (const auto& entry : fs::directory_iterator(backups))
            EXPECT_TRUE(read_record(to_path(entry.path()), record, refusal)) << refusal;
        return record;
    }
};

TEST_F(BackupOnDemand, WithoutAStoryItCopiesTheSavesOnTheDisk) {
    back_up_on_demand();
    ASSERT_EQ(count(), 1);
    BackupRecord record = only_record();
    EXPECT_EQ(std::string(message_line.text), "Backed up: " + record.name);
    EXPECT_TRUE(record.locked);
    EXPECT_EQ(record.label, "made from the menu");
    EXPECT_EQ(record.story, "none");
    EXPECT_EQ(record.files.size(), 1u);
}

TEST_F(BackupOnDemand, WithAStoryTheFirstChangeMakesNoSecondCopy) {
    load_story({{-30.0f, -50.0f, 40.0f}, {0, 0}, 0, false});
    change_settings([](Settings& s) { s.backup = true; });
    back_up_on_demand();
    ASSERT_EQ(count(), 1);
    EXPECT_TRUE(change_state.backup_done);
    request_target(score_jason, -20.0f, 1000);
    ChangeOutcome outcome = apply_due_changes(2000, {true, true});
    EXPECT_TRUE(outcome.applied);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(log_text().find("backup failed"), std::string::npos);
}

// Asked for again and again with nothing changed, a backup links the save to the one before
// (never to the first), and the log says what it linked.
TEST_F(BackupOnDemand, AnUnchangedSaveIsLinkedAndTheLogSaysSo) {
    for (int made = 0; made < 3; ++made) back_up_on_demand();
    ASSERT_EQ(count(), 3);
    std::string said = log_text();
    EXPECT_NE(said.find("  copied 1 file, 0.0 MB; 2 backups hold 0.0 MB\r\n"), std::string::npos)
        << said;
    EXPECT_NE(said.find("  copied 0 files, 0.0 MB; linked 1 unchanged file, 0.0 MB; 3 backups "
                        "hold 0.0 MB\r\n"),
              std::string::npos)
        << said;
}

TEST_F(BackupOnDemand, AFailedCopySaysSoAndTheLogSaysWhy) {
    fs::remove_all(saves);
    test_platform.profile.erase("varleck.saves");
    back_up_on_demand();
    EXPECT_STREQ(message_line.text, "The copy of your saves failed. See \"saves\" in the README.");
    EXPECT_NE(log_text().find("backup failed"), std::string::npos);
    EXPECT_EQ(count(), 0);
}

// Two saves of one name but for its capitals (a folder that tells case apart): the message line
// says what the player can do, as the first change's refusal does; the next copy that works
// says nothing of it.
TEST_F(BackupOnDemand, SavesThatDifferOnlyInCapitalsAreToBeRenamed) {
    std::ofstream(saves / "A.sav", std::ios::binary) << "other";
    if (fs::file_size(saves / "a.sav") != 1000u) GTEST_SKIP() << "this file system folds case";
    const char* rename_one =
        "Two saves differ only in capitals, so they cannot be copied: rename one. Nothing "
        "changed.";
    back_up_on_demand();
    EXPECT_STREQ(message_line.text, rename_one);
    EXPECT_EQ(count(), 0);

    load_story({{-30.0f, -50.0f, 40.0f}, {0, 0}, 0, false});
    change_settings([](Settings& s) { s.backup = true; });
    request_target(score_jason, -20.0f, 1000);
    ChangeOutcome outcome = apply_due_changes(2000, {true, true});
    EXPECT_STREQ(outcome.message, rename_one);

    fs::remove(saves / "A.sav");
    back_up_on_demand();
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(std::string(message_line.text).rfind("Backed up: ", 0), 0u) << message_line.text;
}

} // namespace
