import { useEffect, type ReactNode } from "react";
import type { DevicePort } from "@/bindings";
import { Button } from "@/components/ui/button";
import { Card, CardHeader, CardTitle } from "@/components/ui/card";
import { Item, ItemActions, ItemContent, ItemTitle } from "@/components/ui/item";
import { deviceModelLabel, useDeviceStore, type ConnectedDeviceView } from "@/store/deviceStore";
import { Spinner } from "@/components/Spinner";

// Port, baud rate and firmware text exactly as the device reported them: @COM4:b9600 (fw: 2.10).
function detailLine(device: DevicePort | ConnectedDeviceView): string {
  return `@${device.comPort}:${device.baudRate} (fw: ${device.fwVersion})`;
}

function DeviceItem({ device, children }: { device: DevicePort | ConnectedDeviceView; children: ReactNode }) {
  return (
    <Item variant="outline">
      <ItemContent>
        <ItemTitle>{deviceModelLabel(device)}</ItemTitle>
        <p className="text-sm text-gray-500">{detailLine(device)}</p>
      </ItemContent>
      <ItemActions>{children}</ItemActions>
    </Item>
  );
}

// The whole page while no device is connected: the devices that the port poll found, each with
// its own "Connect", or only the device being connected while an attempt runs. The store decides
// everything else (poll on and off, retries, the error notifications).
export function DeviceSelectionCard() {
  const availablePorts = useDeviceStore((state) => state.availablePorts);
  const connectingTo = useDeviceStore((state) => state.connectingTo);
  const connect = useDeviceStore((state) => state.connect);
  const requestPollingStart = useDeviceStore((state) => state.requestPollingStart);
  const requestPollingStop = useDeviceStore((state) => state.requestPollingStop);

  useEffect(() => {
    requestPollingStart();
    return () => requestPollingStop();
  }, [requestPollingStart, requestPollingStop]);

  return (
    <Card className="mx-auto w-full max-w-lg p-6">
      <CardHeader>
        <CardTitle className="text-center">Select Device</CardTitle>
        <p className="text-center text-xs text-gray-500">Available devices are refreshed automatically.</p>
      </CardHeader>
      {connectingTo !== null ? (
        <DeviceItem device={connectingTo}>
          <Spinner label="Connecting" />
          {/* Shows the attempt under way; pressing it does nothing. */}
          <Button size="sm">Connecting</Button>
        </DeviceItem>
      ) : (
        availablePorts.length > 0 && (
          <div className="flex flex-col gap-2">
            {availablePorts.map((port, index) => (
              <DeviceItem key={`${index}:${port.comPort}`} device={port}>
                <Button size="sm" onClick={() => void connect(port)}>
                  Connect
                </Button>
              </DeviceItem>
            ))}
          </div>
        )
      )}
    </Card>
  );
}
