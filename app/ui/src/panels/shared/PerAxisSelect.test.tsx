// @vitest-environment jsdom
import { screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { PerAxisSelect, type PerAxisSelectProps } from "./PerAxisSelect";
import { held, renderPage, type Held } from "@/test/dom";

const UNITS = { mm: "Millimeters", inches: "Inches", droDefined: "DRO Defined" } as const;
type Units = keyof typeof UNITS;

afterEach(() => vi.restoreAllMocks());

function renderUnits(props: Partial<PerAxisSelectProps<Units>> = {}) {
  const setter = vi.fn((_target: number, _value: Units): Promise<unknown> => Promise.resolve(null));
  const all: PerAxisSelectProps<Units> = {
    id: "unitsReported",
    label: "Units",
    items: UNITS,
    value: "mm",
    setter,
    targets: [0, 1, 2],
    targetIdx: "all",
    ...props,
  };
  const view = renderPage(<PerAxisSelect {...all} />);
  return { setter: (props.setter as typeof setter | undefined) ?? setter, view };
}

const trigger = () => screen.getByRole("combobox", { name: "Units" });

async function choose(label: string) {
  const user = userEvent.setup();
  await user.click(trigger());
  await user.click(screen.getByRole("option", { name: label }));
}

// Each call's answer waits for the test, so the order of sending can be seen before any answer.
function heldSetter() {
  const answers: Held[] = [];
  const setter = vi.fn((_target: number, _value: Units) => {
    const answer = held();
    answers.push(answer);
    return answer.promise;
  });
  return { setter, answers };
}

describe("PerAxisSelect sending", () => {
  it("on one axis sends that axis and the picked value", async () => {
    const { setter } = renderUnits({ targetIdx: 1, value: "mm" });
    await choose("Inches");
    expect(setter.mock.calls).toEqual([[1, "inches"]]);
  });

  it("sends again when the shown value is picked again", async () => {
    const { setter } = renderUnits({ targetIdx: 2, value: "inches" });
    await choose("Inches");
    await choose("Inches");
    expect(setter.mock.calls).toEqual([
      [2, "inches"],
      [2, "inches"],
    ]);
  });

  it.each([
    ["eight axes", [0, 1, 2, 3, 4, 5, 6, 7]],
    ["the learned transmitters 1 and 4", [1, 4]],
    ["no targets", []],
  ])("on all targets sends %s in order before any answer", async (_case, targets) => {
    const { setter, answers } = heldSetter();
    renderUnits({ targets, setter });
    await choose("DRO Defined");
    expect(setter.mock.calls).toEqual(targets.map((target) => [target, "droDefined"]));
    expect(answers).toHaveLength(targets.length);
    answers.forEach((answer) => answer.resolve(null));
  });

  it("logs each failed call of an all-targets change with its position, after all have ended", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    const { setter, answers } = heldSetter();
    renderUnits({ targets: [1, 4, 6], setter });
    await choose("Inches");

    answers[1]?.reject("Invalid axis index");
    answers[2]?.reject("Not connected to KestoV3 device");
    await Promise.resolve();
    expect(logged).not.toHaveBeenCalled();

    answers[0]?.resolve(null);
    await vi.waitFor(() => expect(logged).toHaveBeenCalledTimes(2));
    expect(logged.mock.calls).toEqual([
      ["Failed to update setting", "unitsReported", 1, "Invalid axis index"],
      ["Failed to update setting", "unitsReported", 2, "Not connected to KestoV3 device"],
    ]);
  });

  it("logs a failed call on one target with the target index", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    renderUnits({ targetIdx: 5, setter: vi.fn(() => Promise.reject("Not connected to KestoV4 device")) });
    await choose("Inches");
    await vi.waitFor(() =>
      expect(logged).toHaveBeenCalledWith(
        "Failed to update setting for target",
        "unitsReported",
        5,
        "Not connected to KestoV4 device",
      ),
    );
  });
});

describe("PerAxisSelect mixed values", () => {
  it("shows Mixed in the warning colour, lists it first and sends nothing for it", async () => {
    const { setter } = renderUnits({ value: "mixed" });
    const shown = trigger().querySelector("[data-slot=select-value] span");
    expect(shown?.textContent).toBe("Mixed");
    expect(shown?.getAttribute("class")).toContain("text-yellow-600");

    const user = userEvent.setup();
    await user.click(trigger());
    const options = screen.getAllByRole("option");
    expect(options.map((option) => option.textContent)).toEqual(["Mixed", "Millimeters", "Inches", "DRO Defined"]);
    expect(options[0]?.getAttribute("class")).toContain("text-yellow-600");
    await user.click(options[0]!);
    expect(setter).not.toHaveBeenCalled();
  });

  it("offers no Mixed entry while the targets agree", async () => {
    renderUnits({ value: "mm" });
    await userEvent.setup().click(trigger());
    expect(screen.queryByRole("option", { name: "Mixed" })).toBeNull();
  });
});

describe("PerAxisSelect gate", () => {
  it.each([
    // pending, reported, view, disabled, spinner, warning text (null: no warning)
    [false, true, 2, false, false, null],
    [true, true, 2, true, true, null],
    [false, false, 2, true, false, "Axis 3 has not reported, this setting cannot be applied."],
    [true, false, 0, true, true, "Axis 1 has not reported, this setting cannot be applied."],
    [false, false, "all", true, false, "At least one axis has not reported, this setting cannot be applied."],
  ] as const)(
    "pending %s, reported %s on view %s: disabled %s, spinner %s, warning %s",
    async (pending, reported, targetIdx, disabled, spinner, warning) => {
      renderUnits({ pending, reported, targetIdx });
      expect(trigger()).toHaveProperty("disabled", disabled);
      expect(screen.queryByRole("status", { name: "Pending" }) !== null).toBe(spinner);
      const icon = screen.queryByRole("img", { name: "Not reported" });
      expect(icon !== null).toBe(warning !== null);
      if (warning === null || icon === null) return;

      // The warning sits beside the disabled select and takes the pointer itself.
      await userEvent.setup().hover(icon);
      expect((await screen.findByRole("tooltip")).textContent).toBe(warning);
    },
  );

  it("sends nothing from a select held back by reporting", async () => {
    const { setter } = renderUnits({ reported: false, targetIdx: 0 });
    await userEvent.setup().click(trigger());
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(setter).not.toHaveBeenCalled();
  });
});
