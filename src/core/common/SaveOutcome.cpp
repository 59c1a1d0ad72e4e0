/*
 * Maps failure causes to user texts and errno values to causes. Reading and writing have separate
 * maps because the same errno means different things there.
 */
#include "core/common/SaveOutcome.h"

#include <cerrno>

namespace ultrik2 {

Text fileCauseText(FileCause cause) noexcept
{
    // None and WriteFailed share the generic write text, and InputOutput reads as a failed read.
    switch (cause) {
    case FileCause::NotFound: return Text::FileCauseNotFound;
    case FileCause::Folder: return Text::FileCauseFolder;
    case FileCause::NoPermission: return Text::FileCauseNoPermission;
    case FileCause::NotRegular: return Text::FileCauseNotRegular;
    case FileCause::TooShort: return Text::FileCauseTooShort;
    case FileCause::TooLarge: return Text::FileCauseTooLarge;
    case FileCause::Damaged: return Text::FileCauseDamaged;
    case FileCause::InputOutput: return Text::FileCauseReadFailed;
    case FileCause::FolderNotFound: return Text::FileCauseFolderNotFound;
    case FileCause::FolderNotWritable: return Text::FileCauseFolderNotWritable;
    case FileCause::NoSpace: return Text::FileCauseNoSpace;
    case FileCause::SizeLimit: return Text::FileCauseSizeLimit;
    case FileCause::ReadOnly: return Text::FileCauseReadOnly;
    case FileCause::WriteProtected: return Text::FileCauseWriteProtected;
    case FileCause::NameTooLong: return Text::FileCauseNameTooLong;
    case FileCause::None:
    case FileCause::WriteFailed: break;
    }
    return Text::FileCauseWriteFailed;
}

FileCause readCause(int error) noexcept
{
    switch (error) {
    // ENOTDIR means a name on the path is not a folder, so the file counts as not found.
    case ENOENT:
    case ENOTDIR: return FileCause::NotFound;
    case EACCES:
    case EPERM: return FileCause::NoPermission;
    case EISDIR: return FileCause::Folder;
    // Both errnos report a file too big to be opened or read.
    case EFBIG:
    case EOVERFLOW: return FileCause::TooLarge;
    case ENAMETOOLONG: return FileCause::NameTooLong;
    default: return FileCause::InputOutput;
    }
}

FileCause writeCause(int error, bool inFolder) noexcept
{
    switch (error) {
    case ENOSPC:
#ifdef EDQUOT
    // EDQUOT exists only on some systems, hence the guard; a full quota reads like a full disk.
    case EDQUOT:
#endif
        return FileCause::NoSpace;
    case EFBIG: return FileCause::SizeLimit;
    case EROFS: return FileCause::ReadOnly;
    // For writes, a denied access or a missing name blames the folder when the call created a new
    // name there.
    case EACCES:
    case EPERM: return inFolder ? FileCause::FolderNotWritable : FileCause::NoPermission;
    case ENOENT:
    case ENOTDIR: return inFolder ? FileCause::FolderNotFound : FileCause::NotFound;
    case EISDIR: return FileCause::Folder;
    case EIO: return FileCause::InputOutput;
    case ENAMETOOLONG: return FileCause::NameTooLong;
    default: return FileCause::WriteFailed;
    }
}

} // namespace ultrik2
