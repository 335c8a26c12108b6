import { Button } from "@/components/ui/button";
import { Card } from "@/components/ui/card";
import { deviceLongLabel, useDeviceStore } from "@/store/deviceStore";

// Names the connected device above its panel. While the store reconnects (connectingTo set) the
// button cannot be pressed.
export function ConnectionHeader() {
  const connectedDevice = useDeviceStore((state) => state.connectedDevice);
  const connectingTo = useDeviceStore((state) => state.connectingTo);
  const disconnect = useDeviceStore((state) => state.disconnect);
  if (connectedDevice === null) return null;
  const busy = connectingTo !== null;

  return (
    <Card className="p-4">
      <div className="flex items-center gap-4">
        <p className="flex-1 text-sm text-gray-600">{`Connected to: ${deviceLongLabel(connectedDevice)}`}</p>
        {/* A plain disconnect: no reconnect follows. */}
        <Button variant="outline" disabled={busy} onClick={() => void disconnect()}>
          {busy ? "Disconnecting..." : "Disconnect"}
        </Button>
      </div>
    </Card>
  );
}
