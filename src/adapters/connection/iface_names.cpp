/*
 * Holds the constant key-to-text tables; their keys overlap (NET_LO, ETHERNET, ON and STATIC are
 * all 0), so a key used with the wrong table finds a wrong name.
 */
#include "adapters/connection/iface_names.h"

namespace connection {

const NameTable ifaceString = {
    {NET_LO, {"lo"}},
    {NET_ETH0, {"eth0"}},
    {NET_ETH1, {"eth1"}},
    {NET_WLAN0, {"wlan0"}},
    {NET_PPP0, {"ppp0"}},
};

const NameTable ConnectionType = {
    {ETHERNET, {"ethernet"}},
    {WIFI, {"wifi"}},
    {FOURG, {"4g"}},
    {NONE, {"none"}},
};

const NameTable DchpOnOff = {
    {ON, {"on"}},
    {OFF, {"off"}},
    {OTHER, {"other"}},
};

const NameTable DhcpStaticOrNot = {
    {STATIC, {"STATIC"}},
    {DHCP, {"DHCP"}},
};

}  // namespace connection
