/*
 * Builds the main window's caption from the store. It starts with the application title, adds the
 * device model and serial number while the project holds cells, and then the project file's name
 * while the project has a file.
 */
#include "core/results/ProjectCaption.h"

#include "core/common/Format.h"
#include "core/common/Texts.h"
#include "core/project/ProjectStore.h"

#include <QFileInfo>

namespace ultrik2 {

QString projectCaption(const ProjectStore& store, Language language)
{
    QString caption = textFor(Text::AppTitle, language);
    if (store.cellCount() != 0) {
        caption += QStringLiteral(" - ") + textFor(Text::CaptionDevice, language) + QLatin1Char(' ')
                   + textFor(store.showsSignals() ? Text::CaptionModel22 : Text::CaptionModel21, language)
                   + QStringLiteral(" №") + formatDeviceNumber(store.deviceSerial());
    }
    const ProjectState& work = store.projectState();
    if (work.hasFile) {
        caption += QStringLiteral(", ") + textFor(Text::CaptionFile, language) + QLatin1Char(' ')
                   + QFileInfo(work.projectPath).completeBaseName();
    }
    return caption;
}

} // namespace ultrik2
