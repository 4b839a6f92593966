#pragma once
// The core's named errors and the result type that carries them.
// A failure travels as a value; its name is what logs and status texts show.

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#define HV_CORE_ERRORS(X)                                                                              \
    X(NoSuchCamera) X(NoHost) X(NoPassword) X(SoapFault) X(NoProfiles) X(NoStreamUri)                  \
    X(UnexpectedHttpStatus) X(InvalidUrl) X(UnsupportedScheme) X(BadResponse) X(NameResolutionFailed)  \
    X(ConnectFailed) X(ConnectStopped) X(NoImaging) X(NoPtz) X(LoginFailed) X(UnsupportedEncryption)   \
    X(RpcFailed) X(MalformedResponse) X(NoUrl) X(AvError) X(NoVideoStream) X(RetryHardware)            \
    X(DecodeStarved) X(HardwareDecodeUnavailable) X(SwsInit) X(CodecParams) X(MuxerAlloc) X(OpenFile) \
    X(WriteHeader) X(WriteFrame) X(NotAuthorized)                                                      \
    /* errors of the platform and runtime, passed through under their own names */                     \
    X(FileNotFound) X(AccessDenied) X(OutOfMemory) X(NoSpaceLeft) X(InputOutput) X(IsDir) X(NotDir)    \
    X(StreamTooLong) X(EndOfStream) X(Timeout) X(ConnectionRefused) X(ConnectionResetByPeer)           \
    X(BrokenPipe) X(ConnectionTimedOut) X(NetworkUnreachable) X(InvalidCharacter) X(Overflow)          \
    X(SystemResources) X(TooManyOpenFiles) X(TooManyOpenFilesInSystem) X(ReadOnlyFileSystem)              \
    X(DiskQuotaExceeded) X(NameTooLong) X(SymLinkLoop) X(Busy) X(Unexpected)                          \
    /* a path that names a FIFO, a device or a socket where a file is expected */                      \
    X(NotRegularFile)                                                                                  \
    /* work called off by its caller before it took effect */                                          \
    X(Cancelled)

enum class CoreError : uint8_t {
#define HV_ENUM_ENTRY(name) name,
    HV_CORE_ERRORS(HV_ENUM_ENTRY)
#undef HV_ENUM_ENTRY
};

const char* coreErrorName(CoreError e);

// Either a value or a CoreError. Result<void> carries only success or an error.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::move(value)) {}
    Result(CoreError e) : v_(e) {}
    bool ok() const { return std::holds_alternative<T>(v_); }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<T>(v_); }
    const T& value() const { return std::get<T>(v_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    CoreError error() const { return std::get<CoreError>(v_); }

private:
    std::variant<T, CoreError> v_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(CoreError e) : e_(e) {}
    bool ok() const { return !e_.has_value(); }
    explicit operator bool() const { return ok(); }
    CoreError error() const { return *e_; }

private:
    std::optional<CoreError> e_;
};

using Status = Result<void>;
