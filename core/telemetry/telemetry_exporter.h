#pragma once
// The log exporter: when the user opts in, every log line is also sent, in
// batches, to an OpenTelemetry collector as OTLP/HTTP logs (JSON over plain
// HTTP/1.1). One worker thread sends what is queued at least once a second;
// a batch that cannot be delivered is dropped without a message (the
// exporter's own failures never reach its queue). One exporter per process.
//
// Stopping never waits long: the worker is handed a stop flag, sends what is
// still queued and ends; the caller waits at most TELEMETRY_STOP_WAIT_MS for
// that and otherwise leaves the worker to finish on its own (the worker owns
// everything it still uses). A stop cuts no send short: a batch under way
// ends within TELEMETRY_SEND_DEADLINE_MS, the last one within
// TELEMETRY_FINAL_DEADLINE_MS; only the process's exit may end them sooner.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::size_t TELEMETRY_QUEUE_MAX = 4096;  // lines; more are dropped
inline constexpr int TELEMETRY_BATCH_INTERVAL_MS = 1000;
inline constexpr int TELEMETRY_SEND_DEADLINE_MS = 10000;   // one batch, name resolution included
inline constexpr int TELEMETRY_FINAL_DEADLINE_MS = 2000;   // the last batch after a stop
inline constexpr int TELEMETRY_STOP_WAIT_MS = 1000;
inline constexpr const char* TELEMETRY_DEFAULT_PATH = "/v1/logs";

// The address batches are posted to: url when it is "http://" with a host and
// a port from 1 to 65535 (80 when absent), with "/v1/logs" as the path when it
// names none; nullopt for anything else (https, an empty text, a port that is
// not a number or is 0).
std::optional<std::string> telemetryEndpoint(std::string_view url);

// Starts the worker; false (nothing started) for a URL telemetryEndpoint
// refuses. A running exporter is stopped first.
bool startTelemetry(const char* url);
// Stops the worker (see above). Does nothing when stopped. Any thread.
void stopTelemetry();
// Queues a copy of the line when running and there is room. Any thread; takes
// only the queue's lock, briefly.
void enqueueTelemetry(const char* line);
bool telemetryRunning();
