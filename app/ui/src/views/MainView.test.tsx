// @vitest-environment jsdom
import { act, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { DevicePort } from "@/bindings";
import { notify } from "@/lib/notify";
import { pendingDefaults, useDeviceStore, type ConnectedDeviceView } from "@/store/deviceStore";
import type { FakeShell } from "@/store/test/fakeShell";
import { fixture } from "@/store/test/fixtures";
import { installShell, renderPage } from "@/test/dom";
import { MainView } from "./MainView";
import { prefetchPanels } from "./modelPanels";

vi.mock("@/lib/notify", () => ({ notify: vi.fn(), notifyError: vi.fn() }));

const PORTS: DevicePort[] = [
  { type: "dravikV3", comPort: "COM4", baudRate: "b9600", fwVersion: "2.10" },
  { type: "kestoV3", comPort: "/dev/ttyUSB1", baudRate: "b57600", fwVersion: "V3.4a" },
  { type: "kestoV4", comPort: "COM3", baudRate: "b115200", fwVersion: "2.10" },
];

let shell: FakeShell;

beforeEach(() => {
  shell = installShell();
  vi.mocked(notify).mockClear();
  useDeviceStore.setState({ availablePorts: [], connectedDevice: null, connectingTo: null, _pollingRequested: false });
});

afterEach(() => {
  vi.useRealTimers();
});

function card() {
  return screen.getByText("Select Device").closest<HTMLElement>("[data-slot=card]")!;
}

// Each listed device as its title, its detail line and its button texts.
function listed() {
  return within(card())
    .queryAllByRole("button")
    .map((button) => {
      const item = button.closest<HTMLElement>("[data-slot=item]")!;
      const content = item.querySelector("[data-slot=item-content]")!;
      return [
        content.querySelector("[data-slot=item-title]")!.textContent,
        content.querySelector("p")!.textContent,
        button.textContent,
      ];
    });
}

function viewOf(port: DevicePort): ConnectedDeviceView {
  return {
    ...port,
    ...fixture<object>(`${port.type}.deviceSettings.json`),
    ...pendingDefaults(port.type),
  } as ConnectedDeviceView;
}

describe("device selection", () => {
  it("shows only its title and note when no device was found, and requests the port poll", () => {
    renderPage(<MainView />);
    expect(card().textContent).toBe("Select DeviceAvailable devices are refreshed automatically.");
    expect(useDeviceStore.getState()._pollingRequested).toBe(true);
  });

  it("lists every found device in order with its own Connect button", () => {
    useDeviceStore.setState({ availablePorts: PORTS });
    renderPage(<MainView />);
    expect(listed()).toEqual([
      ["Dravik v3", "@COM4:b9600 (fw: 2.10)", "Connect"],
      ["Kesto v3", "@/dev/ttyUSB1:b57600 (fw: V3.4a)", "Connect"],
      ["Kesto v4", "@COM3:b115200 (fw: 2.10)", "Connect"],
    ]);
  });

  it("follows each answer of the port poll", () => {
    renderPage(<MainView />);
    act(() => useDeviceStore.setState({ availablePorts: [PORTS[1]!] }));
    expect(listed()).toEqual([["Kesto v3", "@/dev/ttyUSB1:b57600 (fw: V3.4a)", "Connect"]]);
  });

  it("connects with a click, shows only that device while connecting, then the header", async () => {
    const user = userEvent.setup();
    useDeviceStore.setState({ availablePorts: PORTS });
    renderPage(<MainView />);

    await user.click(within(card()).getAllByRole("button", { name: "Connect" })[2]!);
    expect(shell.calls.map((call) => [call.cmd, call.args])).toEqual([["connect_device", { port: PORTS[2] }]]);
    expect(listed()).toEqual([["Kesto v4", "@COM3:b115200 (fw: 2.10)", "Connecting"]]);
    expect(within(card()).getByRole("status", { name: "Connecting" }).getAttribute("class")).toContain("animate-spin");
    expect(useDeviceStore.getState()._pollingRequested).toBe(false);

    // The "Connecting" button is enabled but does nothing.
    const connecting = within(card()).getByRole("button", { name: "Connecting" });
    expect(connecting).toHaveProperty("disabled", false);
    await user.click(connecting);
    expect(shell.calls).toHaveLength(1);

    await act(async () => shell.calls[0]!.resolve(fixture("kestoV4.deviceSettings.json")));
    expect(screen.queryByText("Select Device")).toBeNull();
    expect(screen.getByText("Connected to: Kesto v4 @COM3:b115200 (fw: 2.10)")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Disconnect" })).toHaveProperty("disabled", false);
    expect(useDeviceStore.getState()._pollingRequested).toBe(false);
  });

  it("lists the found devices again after the sixth failed attempt, with one notification", async () => {
    const user = userEvent.setup();
    shell.script(
      "connect_device",
      [1, 2, 3, 4, 5, 6].map((attempt) => ({ reject: `Connection failed: attempt ${attempt}` })),
    );
    useDeviceStore.setState({ availablePorts: PORTS });
    renderPage(<MainView />);

    await user.click(within(card()).getAllByRole("button", { name: "Connect" })[0]!);
    await vi.waitFor(() => expect(listed()).toHaveLength(3));
    expect(shell.callsOf("connect_device")).toHaveLength(6);
    expect(notify).toHaveBeenCalledTimes(1);
    expect(notify).toHaveBeenCalledWith("Connection Error", "Connection failed: attempt 6");
    expect(useDeviceStore.getState()._pollingRequested).toBe(true);
  });
});

describe("connection header", () => {
  // The panels' chunks in the module cache first, as the page's prefetch leaves them.
  beforeAll(() => prefetchPanels());

  it("disconnects with no reconnect and returns to the selection card", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
    useDeviceStore.setState({ connectedDevice: viewOf(PORTS[2]!) });
    renderPage(<MainView />);

    await user.click(screen.getByRole("button", { name: "Disconnect" }));
    expect(shell.calls.map((call) => call.cmd)).toEqual(["disconnect_device"]);
    await act(async () => shell.calls[0]!.resolve(null));

    expect(card()).toBeTruthy();
    expect(useDeviceStore.getState()._pollingRequested).toBe(true);
    await act(async () => vi.advanceTimersByTimeAsync(5000));
    expect(shell.callsOf("connect_device")).toHaveLength(0);
  });

  it("reads Disconnecting... and cannot be pressed while the store reconnects", () => {
    const view = viewOf(PORTS[0]!);
    useDeviceStore.setState({ connectedDevice: view, connectingTo: view });
    renderPage(<MainView />);
    expect(screen.getByRole("button", { name: "Disconnecting..." })).toHaveProperty("disabled", true);
  });

  it("after a factory reset shows the previous device as the one being connected", () => {
    const view = viewOf(PORTS[2]!);
    useDeviceStore.setState({ availablePorts: PORTS, connectingTo: view, _pollingRequested: false });
    renderPage(<MainView />);
    expect(listed()).toEqual([["Kesto v4", "@COM3:b115200 (fw: 2.10)", "Connecting"]]);
    // Its poll request is ignored while the attempt runs.
    expect(useDeviceStore.getState()._pollingRequested).toBe(false);
  });

  it.each([
    [0, "Dravik v3"],
    [1, "Kesto v3"],
    [2, "Kesto v4"],
  ])("shows the model's panel below the header once its chunk is in (port %i, %s)", async (index) => {
    useDeviceStore.setState({ connectedDevice: viewOf(PORTS[index]!) });
    renderPage(<MainView />);
    const header = screen.getByText(/^Connected to: /).closest("[data-slot=card]")!;
    const presets = (await screen.findByRole("heading", { name: "Presets" })).closest("[data-slot=card]")!;
    // The header first, then the panel, which opens with its presets card.
    expect(header.compareDocumentPosition(presets) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
  });

  it.each(["kestoV9", "constructor", "toString"])("stands alone for a model the page has no panel for: %s", (type) => {
    const view = { ...viewOf(PORTS[2]!), type } as unknown as ConnectedDeviceView;
    useDeviceStore.setState({ connectedDevice: view });
    const { container } = renderPage(<MainView />);
    expect(screen.getByText(`Connected to: ${type} @COM3:b115200 (fw: 2.10)`)).toBeTruthy();
    expect(container.querySelectorAll("[data-slot=card]")).toHaveLength(1);
    expect(screen.queryByText("Presets")).toBeNull();
  });
});
