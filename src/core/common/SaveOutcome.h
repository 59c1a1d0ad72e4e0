#pragma once
// Why a user file could not be read or written, and how a save ended. Every file command of the
// program (project, material file, settings, screenshot, report, export) reports through these.

#include "core/common/Texts.h"

#include <cstdint>

namespace ultrik2 {

enum class FileCause : std::uint8_t {
    None,
    NotFound,     // no such file, or a folder on its path is missing
    Folder,       // a folder, not a file
    NoPermission, // the file may not be read or replaced
    NotRegular,   // a pipe, a device or anything else that is no plain file
    TooShort,
    TooLarge,          // larger than any file of its kind
    Damaged,           // a check of its content failed
    InputOutput,       // the disk or the system reported an error
    FolderNotFound,    // the folder a file is to be written in is missing
    FolderNotWritable, // no new file may be made in that folder
    NoSpace,           // the disk or the user's quota is full
    SizeLimit,         // the file would exceed the size limit of the process
    ReadOnly,          // the file system is mounted read-only
    WriteProtected,    // the file is there and the user may not write it
    WriteFailed,       // any other failed write
    NameTooLong,       // the path or one of its names is longer than the system allows
};

// The cause as the user reads it after the file name: "файл не найден" / "file not found".
Text fileCauseText(FileCause cause) noexcept;

// The cause of a failed open or read from its errno.
FileCause readCause(int error) noexcept;
// The cause of a failed write, sync or rename from its errno; `inFolder` when the call made a new
// name in the folder (a missing or protected folder rather than file).
FileCause writeCause(int error, bool inFolder = false) noexcept;

enum class SaveStatus : std::uint8_t {
    Saved,
    Cancelled,     // the user chose no file or answered No
    Failed,        // the cause tells why; any file that was there is untouched
    NothingToSave, // an empty project: nothing was asked or written
};

// How a save ended, with the cause of a failure.
struct SaveOutcome {
    SaveStatus status = SaveStatus::Failed;
    FileCause cause = FileCause::WriteFailed;

    static constexpr SaveOutcome done() noexcept { return {SaveStatus::Saved, FileCause::None}; }
    static constexpr SaveOutcome cancelled() noexcept { return {SaveStatus::Cancelled, FileCause::None}; }
    static constexpr SaveOutcome nothingToSave() noexcept { return {SaveStatus::NothingToSave, FileCause::None}; }
    static constexpr SaveOutcome failed(FileCause why) noexcept { return {SaveStatus::Failed, why}; }

    constexpr bool saved() const noexcept { return status == SaveStatus::Saved; }
    constexpr bool failed() const noexcept { return status == SaveStatus::Failed; }
    friend constexpr bool operator==(const SaveOutcome&, const SaveOutcome&) = default;
};

} // namespace ultrik2
