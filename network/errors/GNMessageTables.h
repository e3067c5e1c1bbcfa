#pragma once

// The network layer's English message tables, registered with the string
// manager under "enUS". IDs already held keep their texts.

// 236 messages, 10111000-10111238 (10111164, 10111175 and 10111177 unused).
void RegisterNetworkMessages();
// 17 messages, 99500-99509 and 99600-99606.
void RegisterEmailMessages();
