#include "platform/error_names.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>

namespace {
// The errno values the program names. The first row of a name gives its
// system text; the network's names are shown as they are, not in the system's words.
struct ErrnoName {
    int err;
    CoreError name;
    bool systemWords;
};

constexpr ErrnoName ERRNO_NAMES[] = {
    {ENOENT, CoreError::FileNotFound, true},
    {EACCES, CoreError::AccessDenied, true},
    {EPERM, CoreError::AccessDenied, true},
    {ENOMEM, CoreError::OutOfMemory, true},
    {ENOSPC, CoreError::NoSpaceLeft, true},
    {EIO, CoreError::InputOutput, true},
    {EISDIR, CoreError::IsDir, true},
    {ENOTDIR, CoreError::NotDir, true},
    {EFBIG, CoreError::StreamTooLong, true},
    {EAGAIN, CoreError::SystemResources, true},
    {EMFILE, CoreError::TooManyOpenFiles, true},
    {ENFILE, CoreError::TooManyOpenFilesInSystem, true},
    {EROFS, CoreError::ReadOnlyFileSystem, true},
    {EDQUOT, CoreError::DiskQuotaExceeded, true},
    {ENAMETOOLONG, CoreError::NameTooLong, true},
    {ELOOP, CoreError::SymLinkLoop, true},
    {EBUSY, CoreError::Busy, true},
    {ETXTBSY, CoreError::Busy, true},
    {ECONNREFUSED, CoreError::ConnectionRefused, false},
    {ECONNRESET, CoreError::ConnectionResetByPeer, false},
    {EPIPE, CoreError::BrokenPipe, false},
    {ETIMEDOUT, CoreError::ConnectionTimedOut, false},
    {ENETUNREACH, CoreError::NetworkUnreachable, false},
    {EHOSTUNREACH, CoreError::NetworkUnreachable, false},
};
}  // namespace

CoreError errorFromErrno(int err) {
    for (const ErrnoName& row : ERRNO_NAMES)
        if (row.err == err) return row.name;
    return CoreError::Unexpected;
}

CoreError errorFromResolver(int eai) {
    if (eai == EAI_MEMORY) return CoreError::OutOfMemory;
    if (eai == EAI_SYSTEM) return errorFromErrno(errno);
    return CoreError::NameResolutionFailed;
}

std::string osErrorText(int err) {
    char buffer[128];
    // GNU strerror_r: the returned text may be a static string or the buffer.
    const char* text = ::strerror_r(err, buffer, sizeof buffer);
    return text && *text ? std::string(text) : "error " + std::to_string(err);
}

std::string errorReason(CoreError e) {
    for (const ErrnoName& row : ERRNO_NAMES)
        if (row.name == e) return row.systemWords ? osErrorText(row.err) : coreErrorName(e);
    return coreErrorName(e);
}
