/*
 * Tests CShootData, which keeps one JSON event file per gun in a user folder and can refill it
 * from the same-named file in a defaults folder. Bullet b owns events 6*b to 6*b+5: StoreBullet
 * rewrites that whole group, and LoadBullet reads five values back from its slots 2 and 3. Bad or
 * out-of-range input reads as empty values, and stores report 1, 0 or -1.
 */
#include "platform/Folders.h"
#include "store/ShootData.h"
#include "StoreTestSupport.h"

using namespace storetest;

class ShootData : public StoreTest {
protected:
    // Both folders must exist before files are written, and their paths end in a slash because
    // file names are appended straight onto them.
    void SetUp() override {
        StoreTest::SetUp();
        user_ = Root() + "mouse/";
        defaults_ = Root() + "defaults/";
        fs::create_directories(user_);
        fs::create_directories(defaults_);
        for (int gun = 0; gun < kShootGunCount; ++gun)
            WriteText(defaults_ + ShootFileName(gun), DefaultGun(gun));
        shoot_.SetShootFolder(user_);
        shoot_.SetShootDefaultFolder(defaults_);
    }
    // Only slots 2 and 3 of each bullet group are filled, with the gun and bullet numbers, so
    // every default differs. Assigning to index 6*b+3 grows the array and leaves slots 0, 1, 4 and
    // 5 null.
    static std::string DefaultGun(int gun) {
        Json::Value doc;
        for (int b = 0; b < kShootBulletsPerGun; ++b) {
            Json::Value& h = doc["Events"][6 * b + 2];
            h["Action"] = "up";
            h["Button"] = gun;
            h["Delay"] = 5;
            h["Type"] = 4;
            Json::Value& v = doc["Events"][6 * b + 3];
            v["Action"] = "up";
            v["Button"] = b;
            v["Delay"] = 90;
            v["Type"] = 5;
        }
        return StyledJsonText(doc);
    }
    std::string user_, defaults_;
    CShootData shoot_;
};

TEST_F(ShootData, InitCreatesMissingGunsAndReplacesDamagedOnes) {
    // Gun 1 is not JSON, so it is kept aside as .damaged and replaced by the default. Gun 2 is
    // valid JSON without Events, so it stays and reads empty.
    WriteText(user_ + ShootFileName(1), "not json");
    WriteText(user_ + ShootFileName(2), R"({"Other":1})");
    EXPECT_EQ(shoot_.InitShootData(), 4);
    EXPECT_EQ(ReadText(user_ + ShootFileName(0)), DefaultGun(0));
    EXPECT_EQ(ReadText(user_ + ShootFileName(1)), DefaultGun(1));
    EXPECT_EQ(ReadText(user_ + ShootFileName(1) + ".damaged"), "not json");
    EXPECT_EQ(ReadText(user_ + ShootFileName(2)), R"({"Other":1})");
    EXPECT_EQ(shoot_.LoadBullet(2, 0), BulletValues{});
}

TEST_F(ShootData, StoreRewritesExactlyTheBulletGroup) {
    shoot_.InitShootData();
    Json::Value before = ReadDoc(shoot_.GunFilePath(0));
    // Bullet 2 owns events 12 to 17, so the loop below expects every other event unchanged.
    ASSERT_EQ(shoot_.StoreBullet(0, 2, {300, true, 12, false, 95}), 1);
    Json::Value after = ReadDoc(shoot_.GunFilePath(0));
    for (int i = 0; i < static_cast<int>(after["Events"].size()); ++i) {
        if (i >= 12 && i <= 17) continue;
        EXPECT_EQ(after["Events"][i], before["Events"][i]) << i;
    }
    // 300 becomes slot 2's Button, with true giving down. 12 becomes slot 3's Button, with false
    // giving up. 95 becomes slot 3's Delay.
    const char* expected = R"([{"Action":"down","Button":1,"Delay":10,"Type":1},
        {"Action":"up","Button":1,"Delay":0,"Type":1},{"Action":"down","Button":300,"Delay":5,"Type":4},
        {"Action":"up","Button":12,"Delay":95,"Type":5},{"Action":"down","Button":0,"Delay":0,"Type":4},
        {"Action":"up","Button":0,"Delay":0,"Type":5}])";
    Json::Value group = ParseJsonText(expected);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(after["Events"][12 + k], group[k]) << k;
    EXPECT_EQ(shoot_.LoadBullet(0, 2), (BulletValues{300, true, 12, false, 95}));
    // One record is made per event, so records 14 and 15 come from the two slots just stored.
    std::vector<MacroEventRecord> records = shoot_.GunRecords(0);
    EXPECT_EQ(records[14].bytes, (std::array<uint8_t, 4>{0x05, 0x00, 0x84, 44}));
    EXPECT_EQ(records[15].bytes, (std::array<uint8_t, 4>{0x5F, 0x00, 0x05, 0x0C}));
}

TEST_F(ShootData, DirectionsAreReadWithoutRegardToCaseAndOddValuesReadAsZero) {
    WriteText(shoot_.GunFilePath(3), R"({"Events":[{},{},{"Action":"DoWn","Button":"7"},
        {"Action":"Down","Button":4,"Delay":"95"}]})");
    // Action matches without regard to case, a Button or Delay written as a string reads as 0, and
    // bullet 1's group lies past the four events.
    EXPECT_EQ(shoot_.LoadBullet(3, 0), (BulletValues{0, true, 4, true, 0}));
    EXPECT_EQ(shoot_.LoadBullet(3, 1), BulletValues{});
    EXPECT_EQ(shoot_.LoadBullet(3, kShootBulletsPerGun), BulletValues{});
    EXPECT_EQ(shoot_.LoadBullet(-1, 0), BulletValues{});
    // Out-of-range stores return 0, distinct from the -1 of a failed write.
    EXPECT_EQ(shoot_.StoreBullet(4, 0, {}), 0);
    EXPECT_EQ(shoot_.StoreBullet(0, 30, {}), 0);
}

TEST_F(ShootData, BadGunFilesNeverCrashAndAreKeptAsideBeforeAStore) {
    // A fresh folder per case keeps an earlier .damaged file from satisfying the check below.
    for (const BadContent& bad : BadContents()) {
        SCOPED_TRACE(bad.label);
        fs::remove_all(user_);
        fs::create_directories(user_);
        WriteText(shoot_.GunFilePath(0), bad.bytes);
        EXPECT_EQ(shoot_.LoadBullet(0, 1), BulletValues{});
        EXPECT_NO_THROW(shoot_.GunRecords(0));
        ASSERT_EQ(shoot_.StoreBullet(0, 1, {1, false, 2, true, 3}), 1);
        EXPECT_EQ(shoot_.LoadBullet(0, 1), (BulletValues{1, false, 2, true, 3}));
        Json::Value doc = ReadDoc(shoot_.GunFilePath(0));
        bool kept = FileExists(shoot_.GunFilePath(0) + ".damaged");
        // An empty file is overwritten without being kept aside.
        EXPECT_EQ(kept, !bad.bytes.empty());
        EXPECT_TRUE(doc["Events"][5].isNull());  // bullets before the stored one stay empty
    }
}

TEST_F(ShootData, ResetImportAndExportCopyWholeFiles) {
    shoot_.InitShootData();
    shoot_.StoreBullet(1, 0, {9, false, 9, false, 9});
    ASSERT_EQ(shoot_.ResetGun(1), 1);
    EXPECT_EQ(ReadText(shoot_.GunFilePath(1)), DefaultGun(1));

    // Import keeps the text whole, extra keys included, and the twelve events give twelve records.
    std::string twelve = R"({"Events":[{},{},{},{},{},{},{},{},{},{},{},{}],"Mine":true})";
    WriteText(Path("import.shoot"), twelve);
    ASSERT_EQ(shoot_.ImportGun(1, Path("import.shoot")), 1);
    EXPECT_EQ(ReadText(shoot_.GunFilePath(1)), twelve);
    EXPECT_EQ(shoot_.GunRecords(1).size(), 12u);
    WriteText(Path("junk.shoot"), "junk");
    EXPECT_EQ(shoot_.ImportGun(1, Path("junk.shoot")), kShootImportNotJson);
    EXPECT_EQ(shoot_.ImportGun(1, ""), 0);
    EXPECT_EQ(ReadText(shoot_.GunFilePath(1)), twelve);
    ASSERT_EQ(shoot_.ExportGun(1, Path("export.shoot")), 1);
    EXPECT_EQ(ReadText(Path("export.shoot")), twelve);

    // Without a readable default the gun keeps its pattern.
    fs::remove(defaults_ + ShootFileName(1));
    EXPECT_EQ(shoot_.ResetGun(1), 0);
    EXPECT_EQ(ReadText(shoot_.GunFilePath(1)), twelve);
}

TEST_F(ShootData, FailedStoreLeavesTheGunFile) {
    shoot_.InitShootData();
    std::string before = ReadText(shoot_.GunFilePath(0));
    CShootData broken;
    WriteText(Path("plain"), "x");
    // This folder runs through a plain file, so nothing can be written under it.
    broken.SetShootFolder(Path("plain") + "/");
    EXPECT_EQ(broken.StoreBullet(0, 0, {}), -1);
    EXPECT_EQ(broken.ExportGun(0, Path("out.shoot")), -1);
    EXPECT_EQ(ReadText(shoot_.GunFilePath(0)), before);
}
