import { eventBindings } from "@/bindings";
import { onDeviceMessage } from "./deviceMessages";
import { restoreConnection, startPortPolling } from "./deviceStore";

// Imported once by the page's entry module, so this runs as the script is evaluated, before the
// first drawing: the store exists (importing it created it), then the first port poll is
// scheduled, the restore starts, and the one message listener is subscribed. All of them live as
// long as the page.
startPortPolling();
void restoreConnection();
void eventBindings.deviceMessageReceived.listen(onDeviceMessage);
