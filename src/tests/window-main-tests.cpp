// The program in a real window: started from an empty home folder, it shows its main window,
// keeps the size it was given for the next start and ends with 0 when asked to.

#include "testsupport/fixtures.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <optional>

namespace {

struct ShownWindow
{
    QSize size;
    QPoint position;
    WId id = 0;
};

class ProgramRun
{
public:
    explicit ProgramRun(const QString &home)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        for (const char *folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            environment.insert(QString::fromLatin1(folder),
                               home + QLatin1Char('/') + QString::fromLatin1(folder).toLower());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
        QDir(home).mkpath(QStringLiteral("runtime"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                           QStringLiteral("qz.peapp.info=true"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(QZ_CORVANTINE_PROGRAM), {});
    }

    ~ProgramRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // The program logs its first frame with the window's geometry.
    std::optional<ShownWindow> waitForWindow()
    {
        static const QRegularExpression shown(QStringLiteral(
            R"(Main window shown: (\d+)x(\d+) at \((-?\d+), (-?\d+)\), window (\d+))"));
        for (;;) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine());
                m_output += line;
                const QRegularExpressionMatch match = shown.match(line);
                if (match.hasMatch()) {
                    return ShownWindow {{match.captured(1).toInt(), match.captured(2).toInt()},
                                        {match.captured(3).toInt(), match.captured(4).toInt()},
                                        match.captured(5).toULongLong()};
                }
            }
            if (m_process.state() == QProcess::NotRunning || !m_process.waitForReadyRead(30000))
                return std::nullopt;
        }
    }

    int terminate()
    {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
        if (!m_process.waitForFinished(30000))
            return -1;
        m_output += QString::fromUtf8(m_process.readAll());
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -2;
    }

    QString output() const { return m_output; }

private:
    QProcess m_process;
    QString m_output;
};

// Share of pixels whose colour differs by more than a small tolerance on any channel.
double differingShare(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 1.0;
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 16 || std::abs(qGreen(p) - qGreen(q)) > 16
                || std::abs(qBlue(p) - qBlue(q)) > 16)
                ++differing;
        }
    }
    return double(differing) / (double(a.width()) * a.height());
}

TEST(CorvantineWindow, ShowsTheMainWindowAndKeepsItsSize)
{
    qztest::TempDir home;

    QImage screenshot;
    {
        ProgramRun first(home.path());
        const auto window = first.waitForWindow();
        ASSERT_TRUE(window) << first.output().toStdString();
        EXPECT_EQ(window->size, QSize(1270, 875));

        // Let the window settle, then photograph it from the screen as a person sees it.
        QTest::qWait(500);
        screenshot = QGuiApplication::primaryScreen()
                         ->grabWindow(0, window->position.x(), window->position.y(),
                                      window->size.width(), window->size.height())
                         .toImage()
                         .convertToFormat(QImage::Format_RGB32);

        // Resized from outside, as a window manager would.
        std::unique_ptr<QWindow> foreign(QWindow::fromWinId(window->id));
        foreign->resize(1000, 700);
        QTest::qWait(500);
        EXPECT_EQ(first.terminate(), 0) << first.output().toStdString();
    }

    const QString referencePath = QStringLiteral(QZ_WINDOW_REFERENCE_DIR "/main-window.png");
    // Beside the test executable, for a person to look at after a failure.
    const QString actualPath = QDir(QCoreApplication::applicationDirPath())
                                   .filePath(QStringLiteral("corvantine-main-window.png"));
    screenshot.save(actualPath);
    const QImage reference(referencePath);
    ASSERT_FALSE(reference.isNull())
        << "no reference; this run's picture: " << actualPath.toStdString();
    EXPECT_LT(differingShare(screenshot, reference.convertToFormat(QImage::Format_RGB32)), 0.01)
        << "compare " << actualPath.toStdString() << " with " << referencePath.toStdString();

    ProgramRun second(home.path());
    const auto window = second.waitForWindow();
    ASSERT_TRUE(window) << second.output().toStdString();
    EXPECT_EQ(window->size, QSize(1000, 700));
    EXPECT_EQ(second.terminate(), 0) << second.output().toStdString();
}

} // namespace
