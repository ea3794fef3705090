/*
 * Checks that readings written to a spool file come back in order after a restart, a damaged tail,
 * a full spool or a compaction. Most tests append readings, take some, acknowledge some, and look
 * at what a later take or a newly opened spool still gives. A taken reading stays pending until it
 * is acknowledged, and is given again after resendUndelivered or a reopening. The first test needs
 * no file and works on encoded records alone.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <fstream>
#include <string>
#include <vector>

#include "spool/reading_spool.hpp"
#include "spool/spool_record.hpp"

namespace fs = std::filesystem;

namespace {

class SpoolFolder : public testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("tqr350-spool-" + std::to_string(std::random_device{}()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Only clears the folder and does not make it: opening the spool has to do that.
        fs::remove_all(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Uses EXPECT because googletest's ASSERT macros need a function returning void. The default
    // limit of 100 is far above what its callers append, so nothing is dropped there.
    ReadingSpool::Recovery open(ReadingSpool& spool, std::size_t max = 100) {
        ReadingSpool::Recovery recovery;
        std::string problem;
        EXPECT_TRUE(spool.open(folder.string(), "readings.spool", max, recovery, problem)) << problem;
        return recovery;
    }
    std::string file() const { return (folder / "readings.spool").string(); }

    fs::path folder;
};

std::vector<std::string> payloads(const std::vector<ReadingSpool::Entry>& entries) {
    std::vector<std::string> out;
    for (const auto& entry : entries) out.push_back(entry.payload);
    return out;
}

std::string reading(int n) { return "{\"seq\":" + std::to_string(n) + ",\"ch1\":0.53}"; }

TEST(SpoolRecord, DecodesWhatItEncodesAndRefusesADamagedCopy) {
    const std::string bytes = encodeSpoolRecord(SpoolRecordKind::Reading, reading(7)) +
                              encodeSpoolRecord(SpoolRecordKind::Front, encodeSpoolNumber(42));
    // Each decode moves this on past the record it read, so the third call finds the end.
    std::size_t at = 0;
    SpoolRecord record;
    ASSERT_EQ(decodeSpoolRecord(bytes, at, record), SpoolDecode::Record);
    EXPECT_EQ(record.body, reading(7));
    ASSERT_EQ(decodeSpoolRecord(bytes, at, record), SpoolDecode::Record);
    std::uint64_t number = 0;
    ASSERT_TRUE(decodeSpoolNumber(record.body, number));
    EXPECT_EQ(number, 42u);
    EXPECT_EQ(decodeSpoolRecord(bytes, at, record), SpoolDecode::End);

    // Only the first record is decoded here, so each flip must fall inside it. Half of the bytes
    // does so while the number's record is no longer than the reading's.
    for (std::size_t flip = 0; flip < bytes.size() / 2; ++flip) {
        std::string damaged = bytes;
        damaged[flip] = static_cast<char>(damaged[flip] ^ 0x10);
        std::size_t from = 0;
        EXPECT_EQ(decodeSpoolRecord(damaged, from, record), SpoolDecode::Torn) << "byte " << flip;
    }
    EXPECT_EQ(crc32("123456789", 9), 0xCBF43926u);  // the standard check value
}

TEST_F(SpoolFolder, ARestartFindsTheUndeliveredReadingsInOrder) {
    {
        ReadingSpool spool;
        open(spool);
        for (int n = 1; n <= 5; ++n) spool.append(reading(n));
        const auto taken = spool.takeToSend(3);
        ASSERT_EQ(payloads(taken), (std::vector<std::string>{reading(1), reading(2), reading(3)}));
        // Acknowledged out of order: 2 is done but 3 is not, so the front stops before 3.
        spool.acknowledge(taken[1].number);
        spool.acknowledge(taken[0].number);
        std::string problem;
        ASSERT_TRUE(spool.commit(problem)) << problem;
        EXPECT_EQ(spool.pending(), 3u);
    }  // as after a kill: 3 was taken and never acknowledged
    ReadingSpool again;
    const auto recovery = open(again);
    EXPECT_EQ(recovery.pending, 3u);
    EXPECT_EQ(recovery.tornBytes, 0u);
    // 3 comes again although the first spool had taken it: being taken does not outlast a restart,
    // being acknowledged does.
    EXPECT_EQ(payloads(again.takeToSend(10)), (std::vector<std::string>{reading(3), reading(4), reading(5)}));
}

TEST_F(SpoolFolder, ATornLastRecordIsCutOffAndTheRestKept) {
    struct Damage {
        const char* name;
        int cut;       // bytes cut off the end
        int flipFrom;  // or a byte flipped this far from the end (0: none)
    };
    for (const Damage damage : {Damage{"last byte missing", 1, 0}, Damage{"only part of the record", 20, 0},
                                Damage{"a bit flipped in the body", 0, 3}}) {
        SCOPED_TRACE(damage.name);
        // SetUp runs once for the whole loop, so each damage needs its own fresh file.
        fs::remove_all(folder);
        {
            ReadingSpool spool;
            open(spool);
            // There is no commit here: the readings must be in the file once the spool is
            // destroyed.
            for (int n = 1; n <= 3; ++n) spool.append(reading(n));
        }
        const auto size = fs::file_size(file());
        if (damage.cut) fs::resize_file(file(), size - damage.cut);
        if (damage.flipFrom) {
            std::fstream bytes(file(), std::ios::in | std::ios::out | std::ios::binary);
            bytes.seekg(static_cast<std::streamoff>(size) - damage.flipFrom);
            const char c = static_cast<char>(bytes.get());
            // Reading the byte moved the position on by one, and a file stream needs a seek
            // between a read and a write.
            bytes.seekp(static_cast<std::streamoff>(size) - damage.flipFrom);
            bytes.put(static_cast<char>(c ^ 0x01));
        }
        ReadingSpool spool;
        const auto recovery = open(spool);
        EXPECT_GT(recovery.tornBytes, 0u);
        EXPECT_EQ(recovery.pending, 2u);
        spool.append(reading(4));  // goes on after the cut, not after the torn bytes
        EXPECT_EQ(payloads(spool.takeToSend(10)), (std::vector<std::string>{reading(1), reading(2), reading(4)}));
        std::string problem;
        ASSERT_TRUE(spool.commit(problem));
        // The first spool is still alive, so finding reading 4 rests on append and commit, not on
        // its destructor.
        ReadingSpool reopened;
        const auto clean = open(reopened);
        EXPECT_EQ(clean.tornBytes, 0u);
        EXPECT_EQ(clean.pending, 3u);
    }
}

TEST_F(SpoolFolder, AFullSpoolDropsTheOldestAndSaysHowMany) {
    {
        ReadingSpool spool;
        open(spool, 3);
        std::size_t dropped = 0;
        // append returns how many readings it dropped: with room for 3, the fourth drops 1 and the
        // fifth drops 2.
        for (int n = 1; n <= 5; ++n) dropped += spool.append(reading(n));
        EXPECT_EQ(dropped, 2u);
        EXPECT_EQ(spool.pending(), 3u);
        std::string problem;
        ASSERT_TRUE(spool.commit(problem));
    }
    ReadingSpool again;
    EXPECT_EQ(open(again, 3).pending, 3u);
    EXPECT_EQ(payloads(again.takeToSend(10)), (std::vector<std::string>{reading(3), reading(4), reading(5)}));
}

TEST_F(SpoolFolder, AFullSpoolKeepsTheReadingsOnTheirWay) {
    ReadingSpool spool;
    open(spool, 3);
    for (int n = 1; n <= 3; ++n) spool.append(reading(n));
    const auto onTheirWay = spool.takeToSend(2);  // 1 and 2: in the library's hands
    std::size_t dropped = 0;
    // 1 and 2 are taken and may not be dropped, so 4 pushes out 3, 5 pushes out 4 and 6 pushes out
    // 5. That leaves 1, 2 and 6 pending, with only 6 unsent.
    for (int n = 4; n <= 6; ++n) dropped += spool.append(reading(n));
    EXPECT_EQ(dropped, 3u);  // 3, 4 and 5: the oldest not yet taken
    EXPECT_EQ(spool.pending(), 3u);
    EXPECT_EQ(spool.unsent(), 1u);
    EXPECT_EQ(payloads(spool.takeToSend(10)), (std::vector<std::string>{reading(6)}));
    for (const auto& entry : onTheirWay) spool.acknowledge(entry.number);
    EXPECT_EQ(spool.pending(), 1u);
    // 6 was taken above, so it comes again only after this call; 1 and 2 are acknowledged and stay
    // away.
    spool.resendUndelivered();
    EXPECT_EQ(payloads(spool.takeToSend(10)), (std::vector<std::string>{reading(6)}));
}

TEST_F(SpoolFolder, ANewConnectionTakesTheUnacknowledgedAgain) {
    ReadingSpool spool;
    open(spool);
    for (int n = 1; n <= 4; ++n) spool.append(reading(n));
    auto taken = spool.takeToSend(4);
    spool.acknowledge(taken[0].number);
    // This is reading 3, acknowledged while 2 before it is not: the resend must skip it and still
    // give 2.
    spool.acknowledge(taken[2].number);
    EXPECT_TRUE(spool.takeToSend(4).empty());
    spool.resendUndelivered();
    EXPECT_EQ(payloads(spool.takeToSend(4)), (std::vector<std::string>{reading(2), reading(4)}));
}

TEST_F(SpoolFolder, TheFileIsCompactedAndKeepsWhatIsUndelivered) {
    ReadingSpool spool;
    // The limit is far above 20,000, so no reading is dropped for want of room.
    open(spool, 1000000);
    const std::string big(500, 'x');
    std::string problem;
    int n = 0;
    // 20,000 readings of about 0.5 kB, all but the last 10 delivered: well past the threshold.
    for (; n < 20000; ++n) {
        spool.append(big + std::to_string(n));
        if (n < 19990) {
            // Each earlier reading was taken in its own round, so this takes exactly the one just
            // appended.
            for (const auto& entry : spool.takeToSend(1)) spool.acknowledge(entry.number);
        }
        if (n % 100 == 0) {
            ASSERT_TRUE(spool.commit(problem)) << problem;
        }
    }
    ASSERT_TRUE(spool.commit(problem)) << problem;
    // 5,242,880 bytes, which the payloads alone would pass at 501 to 505 bytes each if nothing
    // were removed.
    EXPECT_LT(fs::file_size(file()), 5u << 20);  // of about 10 MB written
    EXPECT_EQ(spool.pending(), 10u);
    const auto taken = spool.takeToSend(100);
    ASSERT_EQ(taken.size(), 10u);
    EXPECT_EQ(taken.front().payload, big + "19990");
    EXPECT_EQ(taken.back().payload, big + "19999");
}

TEST_F(SpoolFolder, AFolderThatCannotBeMadeIsRefused) {
    fs::create_directories(folder);
    std::ofstream(folder / "in-the-way") << "a file, not a folder";
    ReadingSpool spool;
    ReadingSpool::Recovery recovery;
    std::string problem;
    // A path leading through a regular file cannot become a folder whatever rights the test runs
    // with; a read-only folder would not stop root.
    EXPECT_FALSE(spool.open((folder / "in-the-way" / "spool").string(), "readings.spool", 10, recovery, problem));
    EXPECT_FALSE(problem.empty());
    EXPECT_FALSE(ReadingSpool::checkFolder((folder / "in-the-way").string(), "readings.spool", problem));
}

}  // namespace
