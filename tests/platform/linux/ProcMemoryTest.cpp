/*
 * Checks how memory figures in MB are read from the kernel's text formats, first on fixed samples
 * and then for the running process.
 */
#include "platform/linux/ProcMemory.h"

#include <gtest/gtest.h>

#include <string>

namespace varnok {
namespace {

TEST(ProcMemoryTexts, ReadThePrivateMemoryNeverTheResidentSize) {
    const std::string rollup = "55-7f ---p 0 00:00 0 [rollup]\nRss:  1616 kB\nPrivate_Clean: 40 kB\n"
                               "Private_Dirty:  2048 kB\nSwap:  1024 kB\n";
    // Dirty plus swapped memory counts: (2048 + 1024) / 1024 = 3 MB, without the 40 kB of clean
    // pages.
    EXPECT_EQ(platform::footprintFromSmapsRollup(rollup), 3.0);
    EXPECT_EQ(platform::footprintFromSmapsRollup("Rss: 1616 kB\n"), std::nullopt);
    const std::string status = "VmHWM:\t  5120 kB\nVmRSS:\t 4000 kB\nRssAnon:\t 1536 kB\nVmSwap:\t 512 kB\n";
    // RssAnon plus VmSwap: (1536 + 512) / 1024 = 2 MB.
    EXPECT_EQ(platform::footprintFromStatus(status), 2.0);
    EXPECT_EQ(platform::peakFromStatus(status), 5.0);
    EXPECT_EQ(platform::peakFromStatus(""), std::nullopt);
}

TEST(ProcMemoryTexts, ThisProcessHasFigures) {
    platform::ProcMemory memory;
    EXPECT_GT(memory.footprintMB(), 0);
    EXPECT_GT(memory.peakMB(), 0);
    EXPECT_GT(memory.inUseMB(), 0);
}

} // namespace
} // namespace varnok
