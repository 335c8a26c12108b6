// @vitest-environment jsdom
import { act, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { ReactElement } from "react";
import type {
  ConnectedDeviceView,
  DravikV3AxisFlags,
  DravikV3DeviceView,
  KestoV4AxisFlags,
  KestoV4DeviceView,
} from "@/store/deviceStore";
import { useDeviceStore } from "@/store/deviceStore";
import { renderPage } from "@/test/dom";
import { DravikV3Panel, updateDravikV3Pending } from "./DravikV3Panel";
import { KestoV3Panel, updateKestoV3Pending } from "./KestoV3Panel";
import { KestoV4Panel, updateKestoV4Pending } from "./KestoV4Panel";
import {
  dravikV3View,
  kestoV3View,
  kestoV4View,
  panelTestHooks,
  showDevice,
  showWithAxes,
  shownDevice,
} from "./testing/devices";
import { choose, combobox, field, selectTab, sent, shell } from "./testing/ui";

afterEach(() => showDevice(null));

const VIEWS: Record<ConnectedDeviceView["type"], () => ConnectedDeviceView> = {
  kestoV4: kestoV4View,
  dravikV3: dravikV3View,
  kestoV3: kestoV3View,
};

describe("a panel shows nothing unless its model is connected", () => {
  it.each([
    ["KestoV4Panel", KestoV4Panel, "kestoV4"],
    ["DravikV3Panel", DravikV3Panel, "dravikV3"],
    ["KestoV3Panel", KestoV3Panel, "kestoV3"],
  ] as const)("%s", (_name, Panel, own) => {
    const { container } = renderPage(<Panel />);
    expect(container.innerHTML).toBe("");
    for (const [type, view] of Object.entries(VIEWS)) {
      act(() => showDevice(view()));
      expect([type, container.innerHTML === ""]).toEqual([type, type !== own]);
    }
  });

  it("a view that lacks its settings shows nothing", () => {
    const view = kestoV4View() as Partial<ConnectedDeviceView>;
    delete view.settings;
    showDevice(view as ConnectedDeviceView);
    expect(renderPage(<KestoV4Panel />).container.innerHTML).toBe("");
  });
});

describe("a model's pending update", () => {
  // Each raises its model's echo flag, computed from the current flags.
  it.each([
    [
      "updateDravikV3Pending",
      "dravikV3",
      "serialEcho",
      () => updateDravikV3Pending((flags) => ({ ...flags, serialEcho: true })),
    ],
    [
      "updateKestoV3Pending",
      "kestoV3",
      "echoMode",
      () => updateKestoV3Pending((flags) => ({ ...flags, echoMode: true })),
    ],
    [
      "updateKestoV4Pending",
      "kestoV4",
      "serialEcho",
      () => updateKestoV4Pending((flags) => ({ ...flags, serialEcho: true })),
    ],
  ] as const)("%s changes only a device of its own model", (_name, own, echoKey, update) => {
    for (const [type, view] of Object.entries(VIEWS)) {
      const shown = view();
      showDevice(shown);
      update();
      const after = useDeviceStore.getState().connectedDevice;
      if (type === own) {
        expect(after).toEqual({ ...shown, settingsPending: { ...shown.settingsPending, [echoKey]: true } });
        expect(after?.settings).toBe(shown.settings);
      } else {
        expect([type, after === shown]).toEqual([type, true]);
      }
    }
    showDevice(null);
    update();
    expect(useDeviceStore.getState().connectedDevice).toBeNull();
  });
});

// The two axis models with every axis reporting and healthy.
const SHOW_REPORTING = {
  dravikV3: () => {
    showWithAxes(
      dravikV3View(),
      [0, 1, 2].map(() => ({ reported: true, connected: true })),
    );
    return renderPage(<DravikV3Panel />);
  },
  kestoV4: () => {
    const healthy = { reported: true, connected: true, ok: true, lowBattery: false };
    showWithAxes(
      kestoV4View(),
      Array.from({ length: 8 }, () => healthy),
    );
    return renderPage(<KestoV4Panel />);
  },
};

describe("an axis model's device-wide selects", () => {
  panelTestHooks();

  it.each([
    ["dravikV3", "serialEcho", "Serial Echo", "Disabled", "Enabled", "dravik_v3_set_serial_echo", "enabled"],
    [
      "dravikV3",
      "serialOutputMode",
      "Output Mode",
      "Position",
      "Position + Units + Tx ID",
      "dravik_v3_set_serial_output_mode",
      "positionUnitsTx",
    ],
    ["dravikV3", "serialDelimiterChar", "Delimiter", "Comma", "Space", "dravik_v3_set_serial_delimiter_char", "space"],
    [
      "dravikV3",
      "serialRecordMarker",
      "Record Marker",
      "Enabled",
      "Disabled",
      "dravik_v3_set_serial_record_marker",
      "disabled",
    ],
    [
      "dravikV3",
      "serialTerminatorChar",
      "Terminator",
      "CR",
      "Semicolon (;)",
      "dravik_v3_set_serial_terminator_char",
      "semicolon",
    ],
    ["kestoV4", "serialEcho", "Serial Echo", "Enabled", "Disabled", "kesto_v4_set_serial_echo", "disabled"],
    [
      "kestoV4",
      "serialOutputMode",
      "Serial Output Mode",
      "Position + Units + Tx ID",
      "Position + Tx ID",
      "kesto_v4_set_serial_output_mode",
      "positionTx",
    ],
    [
      "kestoV4",
      "serialDelimiterChar",
      "Serial Delimiter",
      "Tab",
      "Comma",
      "kesto_v4_set_serial_delimiter_char",
      "comma",
    ],
    [
      "kestoV4",
      "serialRecordMarker",
      "Serial Record Marker",
      "Disabled",
      "Enabled",
      "kesto_v4_set_serial_record_marker",
      "enabled",
    ],
    [
      "kestoV4",
      "serialTerminatorChar",
      "Serial Terminator",
      "CR+LF",
      "Asterisk (*)",
      "kesto_v4_set_serial_terminator_char",
      "asterisk",
    ],
    [
      "kestoV4",
      "keyboardOutputMode",
      "Keyboard Output Mode",
      "Position",
      "Position + Units",
      "kesto_v4_set_keyboard_output_mode",
      "positionUnits",
    ],
  ] as const)(
    "%s %s: shows the stored value, raises its flag and sends the pick",
    async (model, id, label, shown, pick, command, value) => {
      const fake = shell(() => null);
      SHOW_REPORTING[model]();
      const trigger = combobox(label);
      expect([trigger.id, trigger.textContent]).toEqual([id, shown]);

      await choose(trigger, pick);

      expect(sent(fake)).toEqual([[command, { mode: value }]]);
      expect(shownDevice(model).settingsPending).toMatchObject({ [id]: true });
      // Still the stored value until the device confirms.
      expect([trigger.disabled, trigger.textContent]).toEqual([true, shown]);
    },
  );
});

describe("each other select sends the command of its setting's key", () => {
  panelTestHooks();

  const show = {
    ...SHOW_REPORTING,
    kestoV3: () => {
      showDevice(kestoV3View());
      return renderPage(<KestoV3Panel />);
    },
  };

  // On "Axis 2" a per-axis select reaches axis 1 alone.
  it.each([
    [
      "dravikV3",
      "Axis 2",
      "unitsReported",
      "Units",
      "Inches",
      "dravik_v3_set_units_reported",
      { axis: 1, units: "inches" },
    ],
    [
      "dravikV3",
      "Axis 2",
      "scaleDirection",
      "Scale Direction",
      "Reversed",
      "dravik_v3_set_scale_direction",
      { axis: 1, direction: "reversed" },
    ],
    [
      "dravikV3",
      "Axis 2",
      "longScaleMode",
      "Long Scale Mode (Absolute)",
      "Enabled",
      "dravik_v3_set_long_scale_mode",
      { axis: 1, mode: "enabled" },
    ],
    [
      "dravikV3",
      "Axis 2",
      "displayResolution",
      "Display Resolution",
      "2 decimals",
      "dravik_v3_set_display_resolution",
      { axis: 1, resolution: "dp2" },
    ],
    [
      "dravikV3",
      "Axis 2",
      "encoderSensitivityMode",
      "Encoder Sensitivity",
      "Sensitivity 3",
      "dravik_v3_set_encoder_sensitivity_mode",
      { axis: 1, mode: "sense3" },
    ],
    [
      "kestoV4",
      "Axis 2",
      "unitsReported",
      "Units",
      "DRO Defined",
      "kesto_v4_set_units_reported",
      { axis: 1, units: "droDefined" },
    ],
    [
      "kestoV4",
      "Axis 2",
      "scaleDirection",
      "Scale Direction",
      "Reversed",
      "kesto_v4_set_scale_direction",
      { axis: 1, direction: "reversed" },
    ],
    [
      "kestoV4",
      "Axis 2",
      "longScaleMode",
      "Long Scale Mode",
      "Enabled",
      "kesto_v4_set_long_scale_mode",
      { axis: 1, mode: "enabled" },
    ],
    [
      "kestoV4",
      "Axis 2",
      "outputPorts",
      "Output Ports",
      "Keyboard Only",
      "kesto_v4_set_output_ports",
      { axis: 1, ports: "keyboardOnly" },
    ],
    [
      "kestoV4",
      "Axis 2",
      "displayResolution",
      "Display Resolution",
      "0 decimals",
      "kesto_v4_set_display_resolution",
      { axis: 1, resolution: "dp0" },
    ],
    ["kestoV3", "", "echoMode", "Serial Echo", "Disabled", "kesto_v3_set_echo_mode", { mode: "disabled" }],
    [
      "kestoV3",
      "",
      "recordMarkerMode",
      "Record Marker",
      "Enabled",
      "kesto_v3_set_record_marker_mode",
      { mode: "enabled" },
    ],
    ["kestoV3", "", "terminatorChar", "Terminator", "LF+CR", "kesto_v3_set_terminator_char", { terminator: "lfCr" }],
  ] as const)("%s %s %s", async (model, tab, id, label, pick, command, args) => {
    const fake = shell(() => null);
    show[model]();
    if (tab !== "") await selectTab(tab);
    const trigger = combobox(label);
    expect(trigger.id).toBe(id);

    await choose(trigger, pick);

    expect(sent(fake)).toEqual([[command, args]]);
  });
});

describe("an axis model's reported gate", () => {
  panelTestHooks();

  const dravikReporting: DravikV3AxisFlags = { reported: true, connected: true };
  const dravikSilent: DravikV3AxisFlags = { reported: false, connected: false };
  const kestoHealthy: KestoV4AxisFlags = { reported: true, connected: true, ok: true, lowBattery: false };
  const kestoNotReported: KestoV4AxisFlags = { reported: false, connected: false, ok: false, lowBattery: false };
  const twoScales = [dravikReporting, dravikReporting, dravikSilent];
  const sevenReported = [...Array.from({ length: 7 }, () => kestoHealthy), { ...kestoHealthy, reported: false }];

  // A case's panel: shown with the given axis flags, with its controls that wait for a reading and
  // those that do not.
  function gateCase<V extends DravikV3DeviceView | KestoV4DeviceView>(
    view: () => V,
    panel: ReactElement,
    gated: string[],
    free: string[],
  ) {
    return (statuses: V["axisStatuses"]) => ({
      show: () => {
        showWithAxes(view(), statuses);
        renderPage(panel);
      },
      gated,
      free,
    });
  }
  const dravikV3 = gateCase(
    dravikV3View,
    <DravikV3Panel />,
    ["Scale Direction", "Long Scale Mode (Absolute)", "Linear Multiplier"],
    ["Units", "Display Resolution", "Encoder Sensitivity"],
  );
  const kestoV4 = gateCase(
    kestoV4View,
    <KestoV4Panel />,
    ["Scale Direction", "Long Scale Mode", "Linear Multiplier"],
    ["Units", "Output Ports", "Display Resolution"],
  );

  it.each([
    ["Dravik V3 before any reading, All Axes", dravikV3([dravikSilent, dravikSilent, dravikSilent]), "All Axes", true],
    ["Dravik V3 with two of three scales in use, All Axes", dravikV3(twoScales), "All Axes", true],
    ["Dravik V3 with two of three scales in use, a reported axis", dravikV3(twoScales), "Axis 2", false],
    ["Dravik V3 with two of three scales in use, the unused axis", dravikV3(twoScales), "Axis 3", true],
    [
      "Dravik V3 with all three reported, All Axes",
      dravikV3([dravikReporting, dravikReporting, dravikReporting]),
      "All Axes",
      false,
    ],
    [
      "Kesto V4 where no axis has reported, All Axes",
      kestoV4(Array.from({ length: 8 }, () => kestoNotReported)),
      "All Axes",
      true,
    ],
    ["Kesto V4 where seven of eight have reported, All Axes", kestoV4(sevenReported), "All Axes", true],
    ["Kesto V4 where seven have reported, a reported axis", kestoV4(sevenReported), "Axis 1", false],
    ["Kesto V4 where seven have reported, the silent axis", kestoV4(sevenReported), "Axis 8", true],
  ])("%s", async (_case, panel, tab, held) => {
    panel.show();
    await selectTab(tab);
    for (const label of panel.gated) {
      const control = label === "Linear Multiplier" ? field(label) : combobox(label);
      expect([label, control.disabled]).toEqual([label, held]);
    }
    for (const label of panel.free) expect([label, combobox(label).disabled]).toEqual([label, false]);
    expect(screen.queryAllByRole("img", { name: "Not reported" })).toHaveLength(held ? 3 : 0);
  });
});
