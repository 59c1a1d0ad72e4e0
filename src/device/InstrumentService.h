#pragma once
// The one owner of the instruments: the worker thread that alone talks to them, discovery, the
// device list and the selection. Windows, the use cases (through InstrumentAccess) and the
// command-line tool reach an instrument only by submit(job, instrument); the job runs on the port
// where discovery last found that instrument, or is refused when the instrument is gone or was
// replaced on its port. Discovery pauses while a job runs and while a DiscoveryHold is out; no
// caller pauses or resumes it.

#include "core/protocol/Transport.h"
#include "device/Discovery.h"
#include "device/DiscoveryJob.h"

#include "core/instrument/DeviceList.h"
#include "core/instrument/InstrumentAccess.h"

#include <QObject>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace ultrik2 {

class DeviceWorker;
class LanguageState;

class InstrumentService : public QObject, public InstrumentAccess {
    Q_OBJECT
public:
    using TransportFactory = std::function<std::unique_ptr<Transport>()>;
    using PortLister = std::function<QStringList()>;
    // When discovery runs: every ~232 ms between jobs (the program), or only as a submitted pass
    // (the command-line tool, which asks once and then talks to what it found).
    enum class Discovery : std::uint8_t { BetweenJobs, OnRequest };

    // The serial ports of this machine.
    explicit InstrumentService(QObject* parent = nullptr);
    // Another transport (made on the worker thread) and another source of candidate ports.
    InstrumentService(TransportFactory transportFactory, PortLister portLister,
                      Discovery discovery = Discovery::BetweenJobs, QObject* parent = nullptr);
    ~InstrumentService() override;

    // Shows the not-connected list and starts the worker. Connect the signals first.
    void start();
    // Stops the running exchange at its next wait and joins. Safe at any moment and more than once.
    void stop();
    bool isRunning() const;
    // The clock of the link's deadlines and sleeps and of the discovery wait. Set before start().
    void setTime(LinkTime& time);
    // The device list's texts follow `language` (the program's one language object).
    void followLanguage(LanguageState& language);

    void submit(std::shared_ptr<DeviceJob> job, InstrumentId instrument) override;
    SelectedDevice selectedDevice() const override;
    // Whether a hold (a window's, or the running job's) keeps discovery from running.
    bool discoveryHeld() const;

    // A discovery pass over the candidate ports; connect to its `finished`, then submit it. Its
    // table reaches the device list and the selection before `finished`.
    std::shared_ptr<DiscoveryJob> discoveryJob();
    void submitDiscovery(std::shared_ptr<DiscoveryJob> pass);

    // The device list and the user's choice: main thread.
    DeviceList& deviceList();
    void selectDeviceByIndex(int index);
    // True while a discovery result is queued for the main thread.
    bool listUpdatePending() const;

signals:
    // The drop-down is to show `view` (closed and dropped down again if it was open): after a
    // discovery that changed it, and once after each language switch.
    void deviceListChanged(const ultrik2::DeviceListView& view);
    // A log line with a device identity.
    void deviceLogged(const ultrik2::DeviceLogLine& line);
    // A discovery result was taken over by the list (emitted after the two above).
    void discoveryFinished(int deviceCount);
    // A port named in ULTRIK2_PORTS cannot be an instrument's; once per port and cause in a run.
    // Emitted on the worker thread.
    void portUnusable(const QString& name, ultrik2::PortProblem problem);

protected:
    void acquireDiscoveryHold() override;
    void releaseDiscoveryHold() noexcept override;

private:
    void connectWorker();

    std::unique_ptr<DeviceWorker> worker_;
    // The command-line tool's service keeps one for its whole life.
    DiscoveryHold noPassesBetweenJobs_;
};

} // namespace ultrik2
