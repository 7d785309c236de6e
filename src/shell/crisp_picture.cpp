#include "shell/crisp_picture.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

namespace sorvane {

QPixmap LoadCrispPicture(const QString& name, qreal devicePixelRatio) {
  if (devicePixelRatio <= 1.0) return QPixmap(name + QStringLiteral(".xpm"));
  QSvgRenderer svg(name + QStringLiteral(".svg"));
  if (!svg.isValid()) return QPixmap(name + QStringLiteral(".xpm"));
  const QSize logical = svg.defaultSize();
  QImage image(static_cast<int>(std::ceil(logical.width() * devicePixelRatio)),
               static_cast<int>(std::ceil(logical.height() * devicePixelRatio)), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  svg.render(&painter);
  painter.end();
  image.setDevicePixelRatio(devicePixelRatio);
  return QPixmap::fromImage(image);
}

}  // namespace sorvane
