// @vitest-environment jsdom
import { fireEvent, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { TooltipProvider } from "@/components/ui/tooltip";
import { renderPage } from "@/test/dom";
import { formatInteger, formatMultiplier, NumberField, parseDecimal, parseInteger } from "./NumberField";

function renderField(value: number | "mixed", kind: "decimal" | "integer" = "decimal") {
  const onSend = vi.fn();
  const props =
    kind === "decimal"
      ? { format: formatMultiplier, parse: parseDecimal, step: "0.00001" }
      : { format: formatInteger, parse: parseInteger, min: "0", max: "127" };
  const view = renderPage(<NumberField id="field" label="Field" value={value} onSend={onSend} {...props} />);
  const input = screen.getByLabelText("Field") as HTMLInputElement;
  return { onSend, input, view, props };
}

describe("NumberField", () => {
  it("keeps typed text while editing and sends once on Enter, then shows the stored value", async () => {
    const user = userEvent.setup();
    const { onSend, input } = renderField(2);
    expect(input.value).toBe("2.00000");

    await user.clear(input);
    await user.type(input, "1.5");
    expect(onSend).not.toHaveBeenCalled();
    expect(input.value).toBe("1.5");

    await user.keyboard("{Enter}");
    expect(onSend.mock.calls).toEqual([[1.5]]);
    expect(input.value).toBe("2.00000");

    // Leaving the field after the commit sends nothing more.
    await user.tab();
    expect(onSend).toHaveBeenCalledTimes(1);
  });

  it("sends once when the edited field is left", async () => {
    const user = userEvent.setup();
    const { onSend, input } = renderField(9, "integer");

    await user.clear(input);
    await user.type(input, "44");
    expect(onSend).not.toHaveBeenCalled();
    await user.tab();
    expect(onSend.mock.calls).toEqual([[44]]);
    expect(input.value).toBe("9");
  });

  it("sends nothing when the field is focused and left without an edit", async () => {
    const user = userEvent.setup();
    const { onSend, input } = renderField(9, "integer");
    await user.click(input);
    await user.keyboard("{Enter}");
    await user.tab();
    expect(onSend).not.toHaveBeenCalled();
  });

  it("sends each arrow step at once and keeps showing the stored value", () => {
    const { onSend, input } = renderField(2);
    // A step of the arrows is a plain input event without an input type.
    fireEvent.input(input, { target: { value: "2.00001" } });
    expect(onSend.mock.calls).toEqual([[2.00001]]);
    expect(input.value).toBe("2.00000");
    fireEvent.input(input, { target: { value: "2.00001" } });
    expect(onSend).toHaveBeenCalledTimes(2);
  });

  it("shows a confirmed value once the stored setting changes", () => {
    const { input, view, props, onSend } = renderField(9, "integer");
    view.rerender(
      <TooltipProvider>
        <NumberField id="field" label="Field" value={93} onSend={onSend} {...props} />
      </TooltipProvider>,
    );
    expect(input.value).toBe("93");
  });

  it.each([
    ["emptied", "", Number.NaN, "decimal"],
    ["a fraction on an integer field", "12.7", 12, "integer"],
    ["a negative integer", "-3", -3, "integer"],
    ["a value beyond the arrows' range", "200", 200, "integer"],
    ["a multiplier out of the device's range", "7", 7, "decimal"],
  ] as const)("sends the parsed number when %s", async (_case, text, sent, kind) => {
    const user = userEvent.setup();
    const { onSend, input } = renderField(kind === "decimal" ? 1 : 20, kind);
    await user.clear(input);
    if (text) await user.type(input, text);
    await user.keyboard("{Enter}");
    expect(onSend).toHaveBeenCalledTimes(1);
    expect(onSend.mock.calls[0]?.[0]).toBe(sent);
    // Not a number travels as null in the JSON arguments.
    if (Number.isNaN(sent))
      expect(JSON.stringify({ multiplier: onSend.mock.calls[0]?.[0] })).toBe('{"multiplier":null}');
  });

  it("is empty with the placeholder Mixed for mixed values, and a typed value still commits", async () => {
    const user = userEvent.setup();
    const { onSend, input } = renderField("mixed");
    expect(input.value).toBe("");
    expect(input.placeholder).toBe("Mixed");
    await user.type(input, "1.25{Enter}");
    expect(onSend.mock.calls).toEqual([[1.25]]);
    expect(input.value).toBe("");
  });

  it.each([
    [2, "2.00000"],
    [0.5, "0.50000"],
    [2.345678, "2.34568"],
  ])("shows the multiplier %s as %s", (value, text) => {
    expect(renderField(value).input.value).toBe(text);
  });
});
