// Icon fetching: 20 keys fetched at once from a local HTTP server (python3's http.server over fixture
// sites made here), with the total time and the longest stall of the GUI thread meanwhile, measured by a
// 1 ms timer that records its own lateness. A busy machine delays that timer by itself, so each round is
// followed by an idle round of the same length with the timer alone, and the longest single event the GUI
// thread handled is measured too. Run through tests/run-isolated.sh (it writes to $HOME).
#include "Services/FaviconService.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int keyCount = 20;
constexpr int rounds = 5;

QByteArray png(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, qRgba(x * 7 % 256, y * 13 % 256, (x ^ y) % 256, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void write(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// Twenty sites of four kinds: links to a small and a large PNG, a link to an SVG, a manifest only, and a
// page of 200 KB whose icon link comes last.
void makeSites(const QString &root) {
    const QByteArray small = png(32, 32);
    const QByteArray large = png(512, 512);
    const QByteArray svg =
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 64 64'><circle cx='32' cy='32' "
        "r='30' fill='#2a6'/></svg>";
    for (int i = 0; i < keyCount; ++i) {
        const QString site = root + "/site" + QString::number(i);
        QByteArray head;
        switch (i % 4) {
        case 0:
            head = "<link rel=icon href=small.png><link rel=apple-touch-icon href=large.png>";
            break;
        case 1:
            head = "<link rel=icon href=icon.svg>";
            break;
        case 2:
            head = "<link rel=manifest href=app.webmanifest>";
            write(site + "/app.webmanifest", R"({"icons":[{"src":"small.png"},{"src":"large.png"}]})");
            break;
        default:
            head = "<style>" + QByteArray(200 * 1024, ' ') + "</style><link rel=icon href=large.png>";
        }
        write(site + "/index.html", "<!doctype html><html><head><title>site</title>" + head +
                                        "</head><body><p>hello</p></body></html>");
        write(site + "/small.png", small);
        write(site + "/large.png", large);
        write(site + "/icon.svg", svg);
    }
}

// Times every event the GUI thread handles.
class TimedApplication : public QGuiApplication {
public:
    using QGuiApplication::QGuiApplication;
    double longestEventMs = 0;

    bool notify(QObject *receiver, QEvent *event) override {
        QElapsedTimer clock;
        clock.start();
        const bool handled = QGuiApplication::notify(receiver, event);
        if (QThread::currentThread() == thread()) {
            longestEventMs = std::max(longestEventMs, clock.nsecsElapsed() / 1e6);
        }
        return handled;
    }
};

struct Round {
    double startMs = 0; // the 20 calls of fetchAndSet themselves
    double totalMs = 0;
    double longestStallMs = 0;
    int stallsOver16 = 0;
    double longestEventMs = 0;
    int successes = 0;
};

// With service null: the meter alone for idleMs, the stalls the machine causes by itself.
Round fetchAll(FaviconService *service, quint16 port, int round, int idleMs = 0) {
    Round result;
    QElapsedTimer clock;
    QTimer meter;
    meter.setTimerType(Qt::PreciseTimer);
    meter.setInterval(1);
    qint64 last = 0;
    QObject::connect(&meter, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const double lateMs = (now - last) / 1e6 - 1.0;
        result.longestStallMs = std::max(result.longestStallMs, lateMs);
        result.stallsOver16 += lateMs > 16 ? 1 : 0;
        last = now;
    });
    const qint64 before = service ? service->lastSuccessID() : 0;
    auto *application = static_cast<TimedApplication *>(QCoreApplication::instance());
    application->longestEventMs = 0;

    clock.start();
    meter.start();
    for (int i = 0; service && i < keyCount; ++i) {
        service->fetchAndSet(QString("http://127.0.0.1:%1/site%2/index.html").arg(port).arg(i),
                             QString("round%1_key%2").arg(round).arg(i));
    }
    result.startMs = clock.nsecsElapsed() / 1e6;
    QElapsedTimer limit;
    limit.start();
    while (service ? service->lastSuccessID() - before < keyCount && limit.elapsed() < 60000
                   : limit.elapsed() < idleMs) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    result.totalMs = clock.nsecsElapsed() / 1e6;

    result.successes = service ? int(service->lastSuccessID() - before) : 0;
    result.longestEventMs = application->longestEventMs;
    return result;
}

} // namespace

int main(int argc, char **argv) {
    TimedApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("TOLVIN_TEST_SANDBOX")) {
        std::fputs("run through tests/run-isolated.sh\n", stderr);
        return 2;
    }
    const QString sites = QDir::tempPath() + "/favicon-sites";
    makeSites(sites);

    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    // http.server's own listen backlog of 5 drops connections when 20 arrive at once (the client then
    // waits a second to retry): a larger backlog.
    const QString script = "import functools, http.server as h\n"
                           "class Server(h.ThreadingHTTPServer):\n"
                           "    request_queue_size = 128\n"
                           "handler = functools.partial(h.SimpleHTTPRequestHandler, directory='" +
                           sites +
                           "')\n"
                           "server = Server(('127.0.0.1', 0), handler)\n"
                           "print('port', server.server_address[1], flush=True)\n"
                           "server.serve_forever()\n";
    server.start("python3", {"-c", script});
    quint16 port = 0;
    QByteArray banner;
    while (port == 0 && server.waitForReadyRead(10000)) {
        banner += server.readAll();
        const QRegularExpressionMatch match =
            QRegularExpression("port (\\d+)").match(QString::fromUtf8(banner));
        port = match.hasMatch() ? quint16(match.captured(1).toUInt()) : 0;
    }
    if (port == 0) {
        std::fprintf(stderr, "the HTTP server did not start: %s\n", banner.constData());
        return 1;
    }

    FaviconService service(QDir::tempPath() + "/favicons");
    std::printf("%d keys fetched at once from python3 http.server on 127.0.0.1\n", keyCount);
    std::printf("%6s %10s %10s %16s %14s %17s %8s\n", "round", "start ms", "total ms", "longest stall ms",
                "stalls >16ms", "longest event ms", "stored");
    for (int round = 1; round <= rounds; ++round) {
        const Round result = fetchAll(&service, port, round);
        std::printf("%6d %10.2f %10.1f %16.2f %14d %17.2f %5d/%d\n", round, result.startMs, result.totalMs,
                    result.longestStallMs, result.stallsOver16, result.longestEventMs, result.successes,
                    keyCount);
        const Round idle = fetchAll(nullptr, port, round, int(result.totalMs));
        std::printf("%6s %10s %10.1f %16.2f %14d %17.2f\n", "idle", "", idle.totalMs, idle.longestStallMs,
                    idle.stallsOver16, idle.longestEventMs);
    }
    server.kill();
    server.waitForFinished();
    return 0;
}
