// The device link over a real pseudo-terminal, answered by the emulator.
#include "core/protocol/DeviceLink.h"
#include "device/SerialTransport.h"

#include "CoreApplication.h"
#include "EmulatorProcess.h"

#include <gtest/gtest.h>

using namespace ultrik2;
using namespace ultrik2::test;

// Reads the identity through DeviceLink over the emulator's pseudo-terminal and checks the serial
// and model it was started with; identifyInstrument opens and closes the port itself, so the
// transport is closed again afterwards.
TEST(SerialTransport, IdentifiesTheEmulatedInstrument)
{
    // Serial 2055 and model 0 are passed on the emulator's command line so the identity fields can
    // be compared with known numbers.
    EmulatorProcess emulator({"--serial", "2055", "--model", "0"});
    ASSERT_TRUE(emulator.started());
    SerialTransport transport;
    DeviceLink link(transport);
    const auto identity = link.identifyInstrument(emulator.port());
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->serial, 2055);
    EXPECT_EQ(identity->model, 0);
    EXPECT_FALSE(transport.isOpen());
    // A single identify exchange leaves the link's sequence number at 1.
    EXPECT_EQ(link.sequenceNumber(), 1);
}

TEST(SerialTransport, PortThatDoesNotExistIsNotOpened)
{
    SerialTransport transport;
    DeviceLink link(transport);
    // A path with no device behind it makes identify return an empty result, and the transport
    // must not be left open after the failed attempt.
    EXPECT_FALSE(link.identifyInstrument(QStringLiteral("/dev/ultrik2-no-such-port")));
    EXPECT_FALSE(transport.isOpen());
}

TEST(SerialTransport, AnswersSplitIntoChunksAreAssembled)
{
    // 4013-byte piece answers in chunks of 1500 bytes: three reads per answer.
    EmulatorProcess emulator({"--split", "1500", "--split-gap", "5"});
    ASSERT_TRUE(emulator.started());
    SerialTransport transport;
    DeviceLink link(transport);
    ASSERT_TRUE(link.openDevicePort(emulator.port()));
    // Three requests in a row on one open port: an answer assembled from the wrong chunks would
    // spill into the next exchange and break its checks.
    for (std::uint16_t cell = 1; cell <= 3; ++cell) {
        auto request = frame::makeArchivePieceRequest(cell, 0, 4000);
        ASSERT_EQ(link.exchangeSessionFrame(request, request.size(), nullptr), SessionOutcome::Success) << cell;
        // The whole 4020-byte response is checked, so a reassembly that kept only the last chunk
        // or dropped one fails here.
        EXPECT_EQ(link.response().size(), 4020u);
        // The little-endian 16-bit value at offset 7 must equal the requested cell, which ties
        // each answer to its own request rather than to leftovers of the one before.
        EXPECT_EQ(readLE<std::uint16_t>(link.response(), 7), cell);
    }
}

TEST(SerialTransport, VanishedInstrumentEndsTheExchangeAndClosesThePort)
{
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.started());
    SerialTransport transport;
    DeviceLink link(transport);
    ASSERT_TRUE(link.openDevicePort(emulator.port()));
    auto request = frame::makeArchiveInformationRequest();
    ASSERT_EQ(link.exchangeSessionFrame(request, request.size(), nullptr), SessionOutcome::Success);
    // The emulator is stopped after one good exchange, so the port disappears in the middle of an
    // open session.
    emulator.stop();

    // The next exchange on the vanished port fails and closes the transport.
    EXPECT_EQ(link.exchangeSessionFrame(request, request.size(), nullptr), SessionOutcome::Failure);
    EXPECT_FALSE(transport.isOpen());
    // No three full waits on a port that is gone: the first try ends the exchange.
    EXPECT_EQ(link.lastTries(), 1);
    // After the port has gone, identify on the same path fails as well.
    EXPECT_FALSE(link.identifyInstrument(emulator.port()));
}
