// paravel_drag_source FILE...: a window that drags the given files as a file
// manager does: their addresses as a URL list and as text, Copy or Move offered,
// Move proposed. Prints "ready X Y WIDTH HEIGHT" once it is on screen and
// "dropped copy|move|none" when the drag has ended. It stays until ended, as a
// file manager does: the target fetches the dragged data after the drop.

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <iostream>

namespace {

class DragSource : public QWidget {
public:
    explicit DragSource(QList<QUrl> urls) : urls_(std::move(urls)) {}

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* data = new QMimeData;
        data->setUrls(urls_);
        QStringList text;
        for (const QUrl& url : urls_)
            text.append(url.toString());
        data->setText(text.join(QLatin1Char('\n')));
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
        std::cout << "dropped "
                  << (action == Qt::CopyAction   ? "copy"
                      : action == Qt::MoveAction ? "move"
                                                 : "none")
                  << std::endl;
    }

private:
    QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QList<QUrl> urls;
    for (const QString& path : QApplication::arguments().mid(1))
        urls.append(QUrl::fromLocalFile(path));
    DragSource source(urls);
    source.setWindowTitle(QStringLiteral("drag source"));
    source.resize(160, 120);
    source.show();
    // Ready once the window is mapped where the window manager put it.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &source, [&] {
        if (!source.windowHandle() || !source.windowHandle()->isExposed())
            return;
        poll.stop();
        const QPoint corner = source.mapToGlobal(QPoint(0, 0));
        std::cout << "ready " << corner.x() << ' ' << corner.y() << ' ' << source.width() << ' ' << source.height()
                  << std::endl;
    });
    poll.start(20);
    return QApplication::exec();
}
