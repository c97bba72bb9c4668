#pragma once

#include <QString>

// The passphrase of the stored-file cipher. An administrator may set it in
// the system configuration (pellucan.conf, section [Security], key
// StoredFilePassphrase); without one the program's long-standing value
// applies, so existing files stay readable.
QString storedFilePassphrase();

// The value used when the configuration sets none.
QString defaultStoredFilePassphrase();
