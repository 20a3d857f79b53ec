// The command as users run it: `zorv-emulator run --gadget` plugs the product in on USB, `ctl
// unplug`/`replug` unbind and bind it, and a stop signal removes the gadget.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "KernelTestSupport.h"
#include "device/registry/ModelRegistry.h"

namespace fs = std::filesystem;

namespace {

// Named after the `--name cli-keyboard` given to `run` and `ctl`, with the same "zorv-" prefix
// that GadgetProduct gives its bridge; the test checks that this configfs folder exists while the
// emulator runs and is gone once it exits.
constexpr char kGadget[] = "/sys/kernel/config/usb_gadget/zorv-cli-keyboard";

// A child process with its standard output on a pipe.
class Child {
public:
    // If pipe fails, the object stays empty (pid_ and out_ at -1). Otherwise the child points its
    // standard output at the write end and runs args[0] as the program path. execv returns only on
    // failure, and the child then leaves with 127 through _exit. The parent closes its copy of the
    // write end, so a read gives end-of-file once the child's output closes.
    explicit Child(const std::vector<std::string>& args) {
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<char*> argv;
            for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        out_ = out[0];
    }
    // A child still running (Stop not called) is killed and reaped here. After Stop, pid_ is
    // already -1 and nothing is sent twice.
    ~Child() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            Wait();
        }
        if (out_ >= 0) close(out_);
    }
    // Reads the output until it holds `text` or timeoutMs pass.
    bool WaitForOutput(const std::string& text, int timeoutMs) {
        // `waited` grows by 50 on each round, whether or not data came. A 10000 ms timeout
        // therefore allows at most 200 rounds. Output builds up in output_, so a later call also
        // finds text that an earlier call read. End-of-file or a read error ends the wait with
        // false.
        for (int waited = 0; output_.find(text) == std::string::npos; waited += 50) {
            if (waited >= timeoutMs) return false;
            pollfd ready{out_, POLLIN, 0};
            if (poll(&ready, 1, 50) == 1) {
                char chunk[512];
                const ssize_t n = read(out_, chunk, sizeof chunk);
                if (n <= 0) return false;
                output_.append(chunk, static_cast<size_t>(n));
            }
        }
        return true;
    }
    // SIGTERM rather than SIGKILL, so the emulator takes its own stop path. The test expects exit
    // code 0 from that path.
    int Stop() {
        kill(pid_, SIGTERM);
        return Wait();
    }
    const std::string& Output() const { return output_; }

private:
    // Returns the exit code, or -1 when the child ended without exiting normally, for example when
    // killed by a signal.
    int Wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    pid_t pid_ = -1;
    int out_ = -1;
    std::string output_;
};

// std::system returns the shell's wait status, so 0 stands only for an exit code of 0. The
// command's output is thrown away.
int Control(const std::string& command) {
    const std::string line = std::string(ZORV_EMULATOR) + " ctl --gadget --name cli-keyboard " + command + " >/dev/null";
    return std::system(line.c_str());
}

TEST(GadgetCommand, RunGadgetPlugsInUnplugsReplugsAndCleansUp) {
    SKIP_WITHOUT_USB_GADGETS();
    LoadDeviceFiles(DeviceFileFolders());
    Child emulator({ZORV_EMULATOR, "run", "--gadget", "--product", "0x5086", "--name", "cli-keyboard"});
    ASSERT_TRUE(emulator.WaitForOutput("USB gadget on ", 10000)) << emulator.Output();
    EXPECT_NE(emulator.Output().find(", interface 1\n"), std::string::npos) << emulator.Output();
    EXPECT_TRUE(fs::is_directory(kGadget));
    // Five listed interfaces, the count that ProductsOnUsbTest expects for this keyboard's product
    // id.
    ASSERT_EQ(kerneltest::WaitForListing(0x7A61, 0x5086, 5, 10000).size(), 5u);

    ASSERT_EQ(Control("unplug"), 0);
    EXPECT_TRUE(kerneltest::WaitForListing(0x7A61, 0x5086, 0, 10000).empty()) << "still on the bus after unplug";
    ASSERT_EQ(Control("replug"), 0);
    EXPECT_EQ(kerneltest::WaitForListing(0x7A61, 0x5086, 5, 10000).size(), 5u) << "not back after replug";

    EXPECT_EQ(emulator.Stop(), 0) << emulator.Output();
    EXPECT_FALSE(fs::exists(kGadget)) << "the gadget outlived the emulator";
    EXPECT_TRUE(kerneltest::WaitForListing(0x7A61, 0x5086, 0, 10000).empty());
}

}  // namespace
