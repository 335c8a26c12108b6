// @vitest-environment jsdom
import { act } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { ConnectedDeviceView } from "@/store/deviceStore";
import { renderPage } from "@/test/dom";
import { DravikV3Panel } from "./DravikV3Panel";
import { KestoV3Panel } from "./KestoV3Panel";
import { KestoV4Panel } from "./KestoV4Panel";
import { dravikV3View, kestoV3View, kestoV4View, showDevice } from "./testing/devices";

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
