#pragma once
#include <QString>

// The Windows paths of the system ("C:\Qarvo\Bin\Qarvo.ini", "TempData\nfce.xml") stay as
// they are in settings and messages; this is the one place that turns them into Linux paths.
// "X:\" becomes the root configured for drive X (environment PDV_DRIVE_X, default "/"),
// every "\" becomes "/", letter case is kept, and POSIX paths pass through.
QString mapWindowsPath(const QString& path);

// The folder of the running program's image (/proc/self/exe), with a trailing "/".
QString processImageDir();
// Test seam: a folder to report instead (empty text restores the real one).
void setProcessImageDirForTests(const QString& dir);
