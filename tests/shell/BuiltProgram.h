#pragma once
// The built program started as the desktop would start it: a fresh home and runtime folder, the
// offscreen Qt platform, and every process it started killed when the test ends.

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace varnok::testing {

class BuiltProgram : public ::testing::Test {
protected:
    BuiltProgram(const char* folderName, int waitMs) : folder{folderName}, waitMs_(waitMs) {
        namespace fs = std::filesystem;
        fs::create_directories(root / "home");
        fs::create_directories(root / "run");
        ::chmod((root / "run").c_str(), 0700);
        env.insert("HOME", QString::fromStdString((root / "home").string()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString((root / "run").string()));
        env.insert("TMPDIR", QString::fromStdString(root.string()));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LC_ALL", "C.UTF-8");
        env.insert("PATH", qEnvironmentVariable("PATH"));
    }
    ~BuiltProgram() override {
        for (auto& p : running)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(waitMs_);
            }
    }

    // Starts the program with env as it stands now, or with an environment of the test's own.
    QProcess& start(const QStringList& args) { return start(args, env); }
    QProcess& start(const QStringList& args, const QProcessEnvironment& environment) {
        running.push_back(std::make_unique<QProcess>());
        QProcess& p = *running.back();
        p.setProcessEnvironment(environment);
        p.start(VARNOK_BINARY, args);
        EXPECT_TRUE(p.waitForStarted(waitMs_));
        return p;
    }

    int argc = 1;
    char name[12] = "shell_tests";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    TempFolder folder;
    const std::filesystem::path& root = folder.path();
    QProcessEnvironment env;
    std::vector<std::unique_ptr<QProcess>> running;

private:
    int waitMs_;
};

} // namespace varnok::testing
