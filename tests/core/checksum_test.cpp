/*
 * Tests the 32-bit word checksum against fixed values, a table-driven reference and its own
 * word-by-word fold. It also checks that appending a result, low byte first, brings the checksum
 * to zero, that the byte-fed stream matches the word checksum, and that each processor-specific
 * method agrees from any start value and alignment.
 */
#include "core/common/Checksum.h"

#include "ReferenceChecksum.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

using namespace ultrik2;

TEST(Checksum, WorkedExamples)
{
    // With no words the start value 0xFFFFFFFF comes back unchanged.
    EXPECT_EQ(checksum32({}, 0), 0xFFFFFFFFu);
    // Words are read little-endian, so these four bytes are the word 0x12345678; one word through
    // checksum32 must equal one checksumWord step from the start value.
    const std::uint8_t word[] = {0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(checksum32(word, 1), 0xDF8A8A2Bu);
    EXPECT_EQ(checksumWord(0xFFFFFFFFu, 0x12345678u), 0xDF8A8A2Bu);
    // The identify request with sequence 0 ends in its checksum 05 2A 5C 06.
    const std::uint8_t identify[] = {0x55, 0xAA, 0x08, 0x00, 0x00, 0x01, 0x00, 0x00};
    // The second argument counts 32-bit words, not bytes, so all eight bytes are folded here.
    EXPECT_EQ(checksum32(identify, 2), 0x065C2A05u);
    const std::uint8_t identify1[] = {0x55, 0xAA, 0x08, 0x00, 0x01, 0x01, 0x00, 0x00};
    // Changing the single sequence byte gives a wholly different result.
    EXPECT_EQ(checksum32(identify1, 2), 0x029D37B2u);
    EXPECT_EQ(reference::nibbleTableEntry(1), 0x04C11DB7u);
    EXPECT_EQ(reference::nibbleTableEntry(15), 0x384FBDBDu);
}

TEST(Checksum, MatchesNibbleTableOnEveryLengthAndAppendedChecksumGivesZero)
{
    std::mt19937 rng(7);
    std::vector<std::uint8_t> data(4 * 300 + 4);
    for (auto& b : data)
        b = std::uint8_t(rng());
    for (std::size_t words = 0; words <= 300; ++words) {
        const std::uint32_t expected = reference::checksum32(data.data(), words);
        ASSERT_EQ(checksum32(data, words), expected) << words;
        // Copies exactly the counted words, then appends the checksum low byte first; folding that
        // extra word must leave zero for every length from 0 to 300.
        std::vector<std::uint8_t> framed(data.begin(), data.begin() + 4 * words);
        for (int i = 0; i < 4; ++i)
            framed.push_back(std::uint8_t(expected >> (8 * i)));
        ASSERT_EQ(checksum32(framed, words + 1), 0u) << words;
    }
}

TEST(Checksum, NeverReadsPastTheSpan)
{
    const std::uint8_t six[] = {1, 2, 3, 4, 5, 6};
    // Six bytes hold one whole word, so asking for 5 words is clipped to the span and gives the
    // 1-word result.
    EXPECT_EQ(checksum32(six, 5), checksum32(six, 1));
}

TEST(ChecksumStream, ByteFedEqualsWordChecksumForAnySplit)
{
    std::mt19937 rng(11);
    std::vector<std::uint8_t> data(1000);
    for (auto& b : data)
        b = std::uint8_t(rng());
    // The splits include odd counts that break word alignment, and 1000 bytes is exactly 250
    // words, so no partial word is left over.
    for (std::size_t split : {0u, 1u, 3u, 5u, 17u, 999u}) {
        ChecksumStream s;
        s.feed(std::span(data).first(split));
        for (std::size_t i = split; i < data.size(); ++i)
            s.feed(data[i]);
        EXPECT_EQ(s.value(), checksum32(data, data.size() / 4)) << split;
        // After reset the value is the start value again, so each split starts fresh.
        s.reset();
        EXPECT_EQ(s.value(), 0xFFFFFFFFu);
    }
}

// Every method this processor offers gives the tables' result, from any register, at any start
// address and on every length around the blocks the folds take.
TEST(Checksum, EveryMethodPresentAgreesWithTheReference)
{
    std::mt19937 rng(11);
    // The 16 spare bytes leave room for the largest offset, 12, at the longest run of 1200 words.
    std::vector<std::uint8_t> data(4 * 1200 + 16);
    for (auto& b : data)
        b = std::uint8_t(rng());
    for (const ChecksumMethod method : {ChecksumMethod::Tables, ChecksumMethod::Folding, ChecksumMethod::WideFolding}) {
        if (!checksumMethodPresent(method)) {
            std::printf("checksum method %d is not present on this processor\n", int(method));
            continue;
        }
        // Every length up to 300 is tried, then every 37th word up to 1200.
        for (std::size_t words = 0; words <= 1200; words += (words < 300 ? 1 : 37)) {
            const std::size_t offset = rng() % 13;
            // Every third length starts from kChecksumStart and the others from a random register
            // value.
            const std::uint32_t start = words % 3 == 0 ? kChecksumStart : std::uint32_t(rng());
            const std::span<const std::uint8_t> run(data.data() + offset, 4 * words);
            std::uint32_t expected = start;
            for (std::size_t w = 0; w < words; ++w)
                expected = checksumWord(expected, std::uint32_t(run[4 * w]) | std::uint32_t(run[4 * w + 1]) << 8
                                                      | std::uint32_t(run[4 * w + 2]) << 16
                                                      | std::uint32_t(run[4 * w + 3]) << 24);
            ASSERT_EQ(checksumContinueWith(method, start, run), expected)
                << "method " << int(method) << ", " << words << " words from offset " << offset;
        }
    }
}
