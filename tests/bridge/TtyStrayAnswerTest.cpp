// Answers from another node on the fixture's bus, through the kernel's tty: quantar-sim on a
// pseudo-terminal sends them just before the true answer, and the command line shows and
// writes back only what the fixture itself answered.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "tests/cli/QuantarProcess.h"
#include "tests/support/CPtySimProcess.h"

namespace {
// A built-in scenario with one answer fault on node 0xFE, answered first from node 0xFC.
QString ScenarioWithStray(const QTemporaryDir& dir, const QString& name, const QJsonArray& request,
                          const QJsonArray& strayData) {
    QFile source(QString(QUANTAR_SCENARIOS) + "/" + name + ".json");
    EXPECT_TRUE(source.open(QIODevice::ReadOnly));
    QJsonObject scenario = QJsonDocument::fromJson(source.readAll()).object();
    QJsonObject fault{{"request", request}, {"strayFrom", "0xFC"}, {"strayData", strayData}};
    scenario["faults"] = QJsonObject{{"answerFaults", QJsonArray{fault}}};
    const QString path = dir.filePath(name + "-stray.json");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(scenario).toJson());
    return path;
}
}  // namespace

TEST(TtyStrayAnswer, AnotherNodesAnswerIsNeitherShownNorWrittenBack) {
    struct SCase {
        const char* what;
        QString scenario;
        QString bridge;
        QJsonArray request;
        QJsonArray strayData;  // what the fixture would take from the other node
        QStringList command;
        QStringList shown;
    };
    const QString current = ",QW25030001,Quantar QL-Wash";
    const SCase cases[] = {
        {"dmx --mode keeps the address",
         "current",
         current,
         {"0x38"},
         {200, 0},
         {"dmx", "--mode", "2"},
         {"DMX Address:                  17\n", "DMX Mode:                      2 - Extended\n"}},
        {"dmx --address keeps the mode",
         "current",
         current,
         {"0x41"},
         {0, 3, "B", "a", "s", "i", "c", 0, 0, 4},
         {"dmx", "--address", "200"},
         {"DMX Address:                  200\n", "DMX Mode:                      1 - Standard\n"}},
        {"info shows the running main program",
         "current",
         current,
         {"0xC1", "u"},
         {"u", 0, "0x81", "0x90"},
         {"info"},
         {"Running Program:              0x9083\n"}},
        {"info shows an old fixture's versions",
         "old",
         ",QW19110042,Quantar QL-Wash",
         {"0x42"},
         {9, 0, "0x14", 1, "0x05", 1, "0x42", 1},
         {"info"},
         {"Hardware Version:             2\n",
          "Firmware Version:             1.66.00  (PrBL:  1.20, SeBL:  1.05)\n"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        CPtySimProcess sim(
            {"--scenario",
             ScenarioWithStray(dir, c.scenario, c.request, c.strayData).toStdString()});
        ASSERT_TRUE(sim.Started());
        const SRun run = Quantar(
            QStringList{"--tty", QString::fromStdString(sim.Path()) + c.bridge} + c.command);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        for (const QString& line : c.shown)
            EXPECT_TRUE(run.out.contains(line)) << line.toStdString() << "\n"
                                                << run.out.toStdString();
        EXPECT_EQ(sim.Stop(), 0);
    }
}
