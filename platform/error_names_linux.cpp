#include "platform/error_names.h"

#include <cerrno>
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
