#pragma once
// Configuration saves run on a thread of their own, so whoever asks (the GUI
// thread, through on_settings_changed) never waits for the disk. Only the
// newest state waits to be written: a save asked while another is written
// replaces any older one still waiting, so the file always ends with the
// latest state and no intermediate one is owed.
//
// At exit the saves may be given up: a write still under way then never
// lands. Its writer asks the saver (the go-ahead handed to Write) right
// before the bytes become the file's; the answer and the start of the rename
// are one step under the saver's lock, so giving up either comes before the
// answer (the file keeps what it had) or is refused (the rename is under way).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "boundary/state_records.h"
#include "foundation/core_error.h"
#include "platform/file_io.h"
#include "platform/mutex.h"
#include "platform/threads.h"

struct ConfigSave {
    std::string path;
    std::unique_ptr<StateSnapshot> state;  // deleted cameras still in; the writer leaves them out
    std::vector<LayoutRecord> layouts;
};

class ConfigSaver {
public:
    // Runs on the saver's thread for each state taken: writes it and says how
    // it went. goAhead is asked right before the bytes become the file's (it
    // fits writeFileSafely); false: the saves were given up, nothing may land.
    using Write = std::function<Status(const ConfigSave&, const WriteGoAhead& goAhead)>;
    using Written = std::function<void(const ConfigSave&, const Status&)>;
    // Told true when a state is handed over while none waits or is written,
    // false when the last one is written (or failed). Called with the saver's
    // lock held, so the reports keep their order: it must not wait.
    using Pending = std::function<void(bool)>;

    ConfigSaver(Write write, Written written, Pending pending = {});
    ConfigSaver(const ConfigSaver&) = delete;
    ConfigSaver& operator=(const ConfigSaver&) = delete;
    // Only for savers whose thread has ended or never started (tests): the
    // program's own saver is never destroyed.
    ~ConfigSaver();

    // Hands the state over and returns at once. False when no thread could be
    // started; the state is then written on the calling thread. After giveUp
    // the state is dropped.
    bool queue(ConfigSave save);
    // Waits up to allowed until every state handed over is written (or failed).
    // True when nothing is left.
    bool settle(std::chrono::milliseconds allowed);
    // States that were replaced by a newer one before they were written.
    uint64_t replacedCount();
    // Runs then once, with no lock of the saver held, as soon as nothing waits
    // or is written: at once on the caller when idle, else on the saver's
    // thread right after its last write ends (written, failed or given up).
    void whenSettled(std::function<void()> then);
    // At exit, once waiting for the saves has failed: the state still waiting
    // is dropped (and any handed over later), and the one being written is
    // told not to land. True when nothing can land any more; the hooks of
    // whenSettled then run on the caller before it returns. False only when
    // the write's rename is already under way: its hooks run when it ends.
    bool giveUp();

private:
    // Where the write under way stands: giving up is refused once it is Renaming.
    enum class Landing { Writing, Renaming, GivenUp };

    void run();
    void writeTaken(const ConfigSave& save);
    bool mayLand();  // the go-ahead handed to write_
    bool settledLocked() REQUIRES(mu_);
    std::vector<std::function<void()>> takeHooksWhenSettled() REQUIRES(mu_);

    const Write write_;
    const Written written_;
    const Pending pending_;
    Mutex mu_;
    std::condition_variable changed_;                       // a state handed over, or one written
    std::unique_ptr<ConfigSave> waiting_ GUARDED_BY(mu_);   // the newest state not taken yet
    bool busy_ GUARDED_BY(mu_) = false;                     // the thread writes a state it took
    bool started_ GUARDED_BY(mu_) = false;
    bool toldPending_ GUARDED_BY(mu_) = false;              // pending_(true) was told, false not yet
    bool stop_ GUARDED_BY(mu_) = false;                     // the destructor asks the thread to end
    bool givenUp_ GUARDED_BY(mu_) = false;                  // giveUp() was called: nothing more is written
    Landing landing_ GUARDED_BY(mu_) = Landing::Writing;    // of the state written while busy_
    std::vector<std::function<void()>> settledHooks_ GUARDED_BY(mu_);  // run once when settled
    uint64_t replaced_ GUARDED_BY(mu_) = 0;
    ThreadHandle thread_;
};

// The program's saver: writes with writeConfigurationFile, logs a failure and
// tells the GUI each outcome (gui_config_saved) and when saves wait
// (gui_config_save_pending). Never destroyed.
void queueConfigSave(ConfigSave save);
// At exit (the window is gone) and in tests: waits up to allowed for the last
// state handed over to be written. True when it was.
bool settleConfigSaves(std::chrono::milliseconds allowed);
// Runs then once, as soon as no save waits or is written (ConfigSaver::whenSettled).
void whenConfigSavesSettle(std::function<void()> then);
// At exit, after settleConfigSaves failed: no save lands any more
// (ConfigSaver::giveUp). A write given up is logged as such.
bool giveUpConfigSaves();
// Tests: what the program's saver writes with instead of
// writeConfigurationFile (a disk that does not answer); null: the file again.
void setConfigFileWriter(ConfigSaver::Write write);
