/*
 * Checks how job definitions are read from a folder of text files: which ids they get, what they
 * keep, and which entries are skipped with a printed line. Temporary files with chosen contents
 * exercise the rules, and the shipped job data must then load without printing anything.
 */
#include "HexStringLibrary.h"
#include "SkippedEntryLines.h"
#include "TemporaryFolder.h"
#include "TestPaths.h"
#include "behavior/jobs/HexJobLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Task classes are stored as string ids, so the comparisons rely on addString giving the same id
// for the same text.
uint64_t stringId(const std::string& text) { return HexStringLibrary::getInstance()->addString(text); }

TEST(HexJobLibraryTest, JobsTakeIdsByFileThenNameAndKeepEveryTaskClassInOrder) {
    TemporaryFolder folder;
    // This file is written first but sorts second, so the ids cannot follow the order of writing.
    folder.write("b_jobs.txt", "zeta\n{\n    A\n    B\n    A\n}\nalpha\n{\n}\nbad\n{\n    B: a value\n}\n");
    folder.write("a_jobs.txt", "miner\n{\n    DIGGING\n}\nalpha\n{\n    COOKING\n}\n");
    HexJobLibrary jobs;
    testing::internal::CaptureStdout();
    jobs.loadFolder(folder.path().string());
    EXPECT_EQ(withFileNamesOnly(testing::internal::GetCapturedStdout()),
              skippedLine("HexJobLibrary", "b_jobs.txt", "alpha", "Error. Duplicate job name alpha.") +
                  skippedLine("HexJobLibrary", "b_jobs.txt", "bad", "Error. Failed to parse job bad. Error. Unknown property B."));

    // a_jobs.txt comes first and gives alpha 1 and miner 2, although miner stands first in it;
    // zeta follows with 3. The skipped entries use up no id.
    EXPECT_EQ(jobs.getJobId("alpha"), 1u);
    EXPECT_EQ(jobs.getJobId("miner"), 2u);
    EXPECT_EQ(jobs.getJobId("zeta"), 3u);
    EXPECT_EQ(jobs.getJobId("Alpha"), 0u);
    // COOKING shows that the first alpha is kept and the empty duplicate does not replace it.
    EXPECT_EQ(jobs.getJobDef(1).taskClasses, std::vector<uint64_t>{stringId("COOKING")});
    EXPECT_EQ(jobs.getJobDef(3).taskClasses, (std::vector<uint64_t>{stringId("A"), stringId("B"), stringId("A")}));
    EXPECT_EQ(jobs.getAllJobs().size(), 3u);
    // Valid ids run from 1 to 3, so 0 and 4 lie just outside and yield an empty definition.
    for (uint64_t unknown : {0ull, 4ull}) {
        EXPECT_EQ(jobs.getJobDef(unknown).name, "");
        EXPECT_TRUE(jobs.getJobDef(unknown).taskClasses.empty());
    }
}

TEST(HexJobLibraryTest, ShippedJobsLoadCleanly) {
    HexJobLibrary jobs;
    testing::internal::CaptureStdout();
    jobs.loadFolder(std::string(QUILLMARSH_SOURCE_DIR) + "/data/jobs");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    for (const char* name : {"farmer", "craftsman", "cook", "guard", "hauler", "mage", "warrior"}) {
        EXPECT_NE(jobs.getJobId(name), 0u) << name;
    }
}

} // namespace
