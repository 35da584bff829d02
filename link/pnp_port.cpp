/*
 * Runs CPort's reader and requests on a device opened without serial checks.
 */
#include "link/pnp_port.h"

IMPLEMENT_DYNAMIC(CPnPPort, CPort)

CPnPPort::CPnPPort(const char* name) : CPort(name, CBR_9600) {}

CPnPPort::~CPnPPort() { Close(); }

BOOL CPnPPort::Open() { return OpenDevice(false); }

BOOL CPnPPort::Configure() { return TRUE; }
