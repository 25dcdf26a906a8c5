// Helpers of the view and application tests, on top of tests/support: a peer that records what
// it hears, a working directory of the test's own, the trained weights file and the template
// strokes in Qt's types, mouse input that carries the pressed button, and reading shapes back
// from the view's image.
#pragma once

#include "bus/Ivy.h"
#include "gesture/GestureConstants.h"
#include "gesture/GestureTables.h"
#include "stroke/StrokeFeatures.h"
#include "tests/support/BusPort.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ModalCloser.h"
#include "tests/support/TemplateStrokes.h"
#include "tests/support/TrainedWeights.h"
#include "tests/support/WaitFor.h"
#include "training/GestureNetwork.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace tarlo::test {

// A second agent on the bus that keeps every message it receives, in order: the detailed
// gesture events ("Tarlo GestureInfo ...") apart from the others.
class CBusPeer {
public:
    // Returns once the peer's announcement is out, so an agent started later hears nothing of
    // it and only the peer connects: two agents announcing together would connect twice.
    explicit CBusPeer(const std::string& bus) : m_ivy("TarloTestPeer", "TarloTestPeer Ready", nullptr, false)
    {
        m_ivy.BindMsg("^(Tarlo .*)$", std::make_unique<CRecorder>(m_messages, m_infos, m_all));
        QUdpSocket listener;
        const quint16 port = static_cast<quint16>(std::stoi(bus.substr(bus.rfind(':') + 1)));
        EXPECT_TRUE(
            listener.bind(QHostAddress::AnyIPv4, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
        m_ivy.start(bus.c_str());
        EXPECT_TRUE(WaitFor([&] { return listener.hasPendingDatagrams(); })) << "the peer never announced itself";
    }
    const std::vector<std::string>& Messages() const { return m_messages; }
    const std::vector<std::string>& Infos() const { return m_infos; }
    // Every message, in the order it came.
    const std::vector<std::string>& Everything() const { return m_all; }
    void Send(const std::string& text) { m_ivy.SendText(text); }
    bool WaitForMessage(const std::string& text, int timeoutMs = 5000)
    {
        return WaitFor([&] { return Has(text); }, timeoutMs);
    }
    bool Has(const std::string& text) const
    {
        for (const std::string& m : m_messages)
            if (m == text)
                return true;
        return false;
    }
    void Clear()
    {
        m_messages.clear();
        m_infos.clear();
        m_all.clear();
    }

private:
    class CRecorder : public IvyMessageCallback {
    public:
        CRecorder(std::vector<std::string>& messages, std::vector<std::string>& infos, std::vector<std::string>& all)
            : m_messages(messages), m_infos(infos), m_all(all)
        {
        }
        void OnMessage(IvyApplication*, int argc, const char** argv) override
        {
            std::string text;
            for (int i = 0; i < argc; ++i)
                text += argv[i];
            (text.starts_with("Tarlo GestureInfo ") ? m_infos : m_messages).push_back(text);
            m_all.push_back(text);
        }

    private:
        std::vector<std::string>& m_messages;
        std::vector<std::string>& m_infos;
        std::vector<std::string>& m_all;
    };

    std::vector<std::string> m_messages;
    std::vector<std::string> m_infos;
    std::vector<std::string> m_all;
    Ivy m_ivy;
};

// Makes a fresh temporary directory the working directory for the test's lifetime.
class CWorkingDirectory {
public:
    CWorkingDirectory() : m_previous(QDir::currentPath())
    {
        EXPECT_TRUE(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
    }
    ~CWorkingDirectory() { QDir::setCurrent(m_previous); }
    QString Path() const { return m_dir.path(); }
    QString File(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    // The file's full path as the program names it: through the directory's canonical path.
    std::string CanonicalFile(const char* name) const
    {
        return (QDir(m_dir.path()).canonicalPath() + QLatin1Char('/') + QString::fromUtf8(name)).toStdString();
    }

private:
    QString m_previous;
    QTemporaryDir m_dir;
};

// A whole file's bytes (empty if it cannot be read), and a file made of bytes.
inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The menu's training run, with no curve, saved as test.dat in the working directory; its
// weights. The first run of a process always gives the same weights.
inline std::vector<float> TrainAndSaveWeights(const char* path = "test.dat")
{
    std::vector<float> weights;
    std::string error;
    EXPECT_TRUE(SaveMenuTrainedWeights(path, &weights, &error)) << error;
    return weights;
}

// The template stroke of tests/support in the view's own point type.
inline std::vector<QPoint> TemplateStroke(int c, QPoint centre, double length = 12.0, int steps = 4)
{
    std::vector<QPoint> points;
    for (const CPoint& p : TemplateStroke(c, CPoint{centre.x(), centre.y()}, length, steps))
        points.push_back(QPoint(p.x, p.y));
    return points;
}

// Mouse input as the window system gives it: moves carry the held left button.
inline void SendMouse(QWidget* widget, QEvent::Type type, QPoint position, Qt::MouseButton button,
                      Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(position), QPointF(widget->mapToGlobal(position)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}
inline void Press(QWidget* w, QPoint p) { SendMouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); }
inline void Move(QWidget* w, QPoint p) { SendMouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
inline void Release(QWidget* w, QPoint p) { SendMouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }

// Press at the first point, move through the others, release at the last.
inline void DrawStroke(QWidget* widget, const std::vector<QPoint>& points)
{
    Press(widget, points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        Move(widget, points[i]);
    Release(widget, points.back());
}

// A connected blob of one exact colour (8-connected), by its bounding box, inclusive.
struct CBlob {
    int minX, minY, maxX, maxY, pixels;
    // The point a marker of corners (x-2, y-2), (x+2, y+2) was drawn for: a symmetric blob
    // around the pixel edge at x spans x-k .. x+k-1.
    QPoint Centre() const { return QPoint((minX + maxX + 1) / 2, (minY + maxY + 1) / 2); }
};

inline std::vector<CBlob> FindBlobs(const QImage& image, QRgb colour)
{
    std::vector<CBlob> blobs;
    std::vector<char> seen(static_cast<std::size_t>(image.width()) * image.height(), 0);
    auto index = [&](int x, int y) { return static_cast<std::size_t>(y) * image.width() + x; };
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (seen[index(x, y)] || image.pixel(x, y) != colour)
                continue;
            CBlob blob{x, y, x, y, 0};
            std::vector<QPoint> stack{QPoint(x, y)};
            seen[index(x, y)] = 1;
            while (!stack.empty()) {
                const QPoint p = stack.back();
                stack.pop_back();
                ++blob.pixels;
                blob.minX = std::min(blob.minX, p.x()), blob.maxX = std::max(blob.maxX, p.x());
                blob.minY = std::min(blob.minY, p.y()), blob.maxY = std::max(blob.maxY, p.y());
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = p.x() + dx, ny = p.y() + dy;
                        if (nx < 0 || ny < 0 || nx >= image.width() || ny >= image.height())
                            continue;
                        if (!seen[index(nx, ny)] && image.pixel(nx, ny) == colour) {
                            seen[index(nx, ny)] = 1;
                            stack.push_back(QPoint(nx, ny));
                        }
                    }
                }
            }
            blobs.push_back(blob);
        }
    }
    return blobs;
}

// Pixels that are not white inside [left, right) x [top, bottom).
inline int CountNonWhite(const QImage& image, int left, int top, int right, int bottom)
{
    int count = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y)
        for (int x = std::max(left, 0); x < std::min(right, image.width()); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                ++count;
    return count;
}

inline bool AllWhite(const QImage& image) { return CountNonWhite(image, 0, 0, image.width(), image.height()) == 0; }

} // namespace tarlo::test
