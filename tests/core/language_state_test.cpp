// The one language object of a run: what it announces, and the log and device list that follow it.
#include "core/common/LanguageState.h"

#include "core/app/MessageLog.h"
#include "core/instrument/DeviceList.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <vector>

using namespace ultrik2;

namespace {

TEST(LanguageState, AnnouncesEachChangeOnceAndNothingWhenUnchanged)
{
    struct Step {
        Language chosen;
        bool changed;
    };
    // From Russian: the same again, a switch, the same again, back, back again.
    const std::vector<Step> steps = {
        {Language::Russian, false}, {Language::English, true},  {Language::English, false},
        {Language::Russian, true},  {Language::Russian, false},
    };
    LanguageState state;
    QSignalSpy spy(&state, &LanguageState::languageChanged);
    int announced = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(int(step.chosen));
        EXPECT_EQ(state.setLanguage(step.chosen), step.changed);
        EXPECT_EQ(state.language(), step.chosen);
        announced += step.changed ? 1 : 0;
        ASSERT_EQ(spy.count(), announced);
        if (step.changed)
            EXPECT_EQ(spy.last().at(0).value<Language>(), step.chosen);
    }
}

TEST(LanguageState, TheLogAndTheDeviceListSpeakTheNewLanguageWhileItIsAnnounced)
{
    LanguageState state;
    MessageLog log;
    log.followLanguage(state);
    DeviceList list;
    list.followLanguage(state);
    DeviceTable devices;
    devices[0] = DeviceEntry{true, QStringLiteral("/dev/pts/1"), InstrumentId{1, 7}};
    list.updateDeviceList(devices, 1);

    // What a listener of the switch sees: the log and the list already in the new language.
    QStringList seen;
    QObject::connect(&state, &LanguageState::languageChanged, [&] {
        log.logDeviceMessage(Text::LogDeviceSelected, InstrumentId{1, 7});
        seen << log.latest() << list.refillDeviceList().texts;
    });
    std::vector<DeviceListView> announced;
    QObject::connect(&list, &DeviceList::viewChanged, [&](const DeviceListView& view) { announced.push_back(view); });
    state.setLanguage(Language::English);
    state.setLanguage(Language::English); // no switch: nothing announced
    // The list announces its entries in the new language once, by itself.
    EXPECT_EQ(announced, (std::vector<DeviceListView>{{{QStringLiteral("ULTRIK-2.2 №007")}, 0, QStringLiteral("1")}}));
    EXPECT_EQ(seen,
              (QStringList{QStringLiteral("Device selected ''ULTRIK-2.2 №007''"), QStringLiteral("ULTRIK-2.2 №007")}));
    EXPECT_EQ(log.language(), Language::English);
    EXPECT_EQ(list.language(), Language::English);
}

} // namespace
