#include "platform/error_names.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>

CoreError errorFromErrno(int err) {
    switch (err) {
        case ENOENT: return CoreError::FileNotFound;
        case EACCES:
        case EPERM: return CoreError::AccessDenied;
        case ENOMEM: return CoreError::OutOfMemory;
        case ENOSPC: return CoreError::NoSpaceLeft;
        case EIO: return CoreError::InputOutput;
        case EISDIR: return CoreError::IsDir;
        case ENOTDIR: return CoreError::NotDir;
        case ECONNREFUSED: return CoreError::ConnectionRefused;
        case ECONNRESET: return CoreError::ConnectionResetByPeer;
        case EPIPE: return CoreError::BrokenPipe;
        case ETIMEDOUT: return CoreError::ConnectionTimedOut;
        case ENETUNREACH:
        case EHOSTUNREACH: return CoreError::NetworkUnreachable;
        case EFBIG: return CoreError::StreamTooLong;
        case EAGAIN: return CoreError::SystemResources;
        default: return CoreError::Unexpected;
    }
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
    switch (e) {
        case CoreError::FileNotFound: return osErrorText(ENOENT);
        case CoreError::AccessDenied: return osErrorText(EACCES);
        case CoreError::OutOfMemory: return osErrorText(ENOMEM);
        case CoreError::NoSpaceLeft: return osErrorText(ENOSPC);
        case CoreError::InputOutput: return osErrorText(EIO);
        case CoreError::IsDir: return osErrorText(EISDIR);
        case CoreError::NotDir: return osErrorText(ENOTDIR);
        case CoreError::StreamTooLong: return osErrorText(EFBIG);
        case CoreError::SystemResources: return osErrorText(EAGAIN);
        default: return coreErrorName(e);
    }
}
