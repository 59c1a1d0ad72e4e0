#pragma once
// The exchanges that open and close the port themselves, as a job runs them through its link:
// identify (on a named port), the clock setting, and the materials read and write (on the
// selected port). The link's stop request ends each at its next answer wait or sleep, as not
// identified, not set or failed; a port that was opened is closed before the result is returned.

#include "core/common/Bytes.h"
#include "core/common/InstrumentId.h"
#include "core/protocol/DeviceJob.h"
#include "core/protocol/Frame.h"

#include <QString>

#include <cstddef>
#include <optional>

namespace ultrik2 {

// Open, up to three tries, close: the model and serial number, nothing when the port did not
// open or answer.
std::optional<InstrumentId> identifyInstrument(JobLink& link, const QString& portName);
// Open, a reading of the local clock within the first 150 ms of a second, up to three tries (a
// refusing status ends them), close. True when the instrument took the time.
bool setInstrumentClock(JobLink& link);
// Open, up to three tries (a refusing status ends them), close; the answer stays in the link.
bool exchangeMaterials(JobLink& link, MutableBytes frame, std::size_t totalLength);
// Up to five materials exchanges while the instrument answers busy, 30 to 100 ms apart at random.
bool writeMaterialsWithRetry(JobLink& link, MutableBytes frame, std::size_t totalLength);

} // namespace ultrik2
