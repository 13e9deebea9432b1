#pragma once

// The address of the telemetry server the GPRS units send their files to:
// a host name or IP address, optionally followed by ":" and a port
// ("ftp.example.com", "ftp.example.com:2121", "192.0.2.7", "[2001:db8::7]:21").
// It is a setting of the product's settings file (section "Settings", key
// "TelemetryServer"), typed in Info > User Details beside the GPRS login.

#include <QString>

namespace tilm {

// Whether text (blanks around it aside) is such an address.
bool IsServerAddress(const QString& text);

// The saved address; empty when none is set.
QString SavedTelemetryServer();
void SaveTelemetryServer(const QString& address);

}  // namespace tilm
