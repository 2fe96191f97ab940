#pragma once
// Keeps a window-sized 0x00RRGGBB surface showing the screen: the picture
// scaled into its largest 4:3 rectangle (black bars around it), converted
// and scaled in one pass, and only where the screen changed since the last
// update of the same surface. A host then pushes the returned rectangles to
// the window.
#include <cstdint>
#include <vector>

#include "platform/present/change_tracker.h"
#include "platform/present/kernels.h"
#include "platform/present/look.h"
#include "platform/present/scale_plan.h"

namespace plat::present {

struct Surface {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;  // in pixels
};

class FramePresenter {
public:
    explicit FramePresenter(const Kernels& kernels = bestKernels()) : kernels_(&kernels) {}

    // Brings the surface up to date with the frame and returns the
    // rectangles of the surface it rewrote: none when nothing changed, the
    // whole surface after invalidate() or on a surface of another size or
    // place. The surface must keep what the last update left in it.
    const std::vector<Rect>& update(const FrameInput& frame, const Surface& surface);

    // The next update redraws everything (the window lost its contents).
    void invalidate() { valid_ = false; }

    // The look of what follows; a change redraws everything.
    void setLook(Look look) {
        if (look != look_) valid_ = false;
        look_ = look;
    }
    Look look() const { return look_; }

private:
    void renderRect(const FrameInput& frame, const Rect& source, const Surface& surface);
    // Source row `row`, columns [x0, x1), enlarged and converted: output
    // columns [hx0_, hx1_) of the target, written to out or (text at a whole
    // factor) found in a text band; returns where they are.
    const std::uint32_t* produceRow(const FrameInput& frame, int row, int x0, int x1, std::uint32_t* out);
    // Text row `textRow`'s 16 lines, cells [c0, c1), each pixel k times, in
    // the band kept for it; returns the band's first line from column 0.
    std::uint32_t* textBand(const FrameInput& frame, int textRow, int c0, int c1, int k);
    // Text reduced across by whole cells, or enlarged across by the cell
    // blend (without scan lines): the cells of the source rectangle drawn
    // straight into the output rows that show their lines, then the rows
    // that repeat or blend lines.
    void renderCells(const FrameInput& frame, const Rect& source, const Surface& surface);
    // A target smaller than the picture along an axis: the picture reduced
    // by area into it, where the source rectangle reaches.
    void renderReduced(const FrameInput& frame, const Rect& source, const Surface& surface);
    // Planned for the surface and the look: with scan lines, which output
    // rows are the darker ones.
    void makePlan(int sourceWidth, int sourceHeight, const Surface& surface);
    // produceRow in the CRT look: the row enlarged by the whole factor with
    // soft pixel edges, made from the row at the picture's own size, and any
    // fractional step taken from that enlarged row.
    const std::uint32_t* produceSoftRow(const FrameInput& frame, int row, int x0, int x1, std::uint32_t* out);
    // Whether the fractional step across fits the cell-blend kernel, and its plan.
    void planCellBlend();
    // Whether the softened fractional step across fits the softened cell kernel, and its plan.
    void planSoftCells();
    // One source pixel's colour as shown.
    std::uint32_t sourcePixel(const FrameInput& frame, int row, int x) const;
    // Text row `textRow`'s 16 lines of cells [c0, c1) at enlargement k, nine
    // dots a cell, at out + line * pitch from cell c0 on.
    void textLines9(const FrameInput& frame, int textRow, int c0, int c1, int k, std::uint32_t* out,
                    std::ptrdiff_t pitch);

    const Kernels* kernels_;
    Look look_ = Look::Sharp;
    Look plannedLook_ = Look::Sharp;
    bool softenEnlarged_ = false;  // rows enlarged with soft pixel edges (produceSoftRow)
    // Text reduced across by whole cells (a cell to at most eight output
    // pixels) and not reduced down: rows drawn straight from the cells by
    // the cell-mix kernel, rows blended as in an enlargement.
    bool cellMix_ = false;
    CellShares shares_;
    CellShares nineDots_;
    // Text enlarged across with every cell to whole runs of eight output
    // pixels: text bands drawn at the output width by the cell-blend kernel.
    bool cellBlend_ = false;
    CellBlend cellPlan_;  // nine pixels a cell: the text picture drawn as it is
    // Softened text stepped across with every cell alike: text bands drawn
    // at the output width by the softened cell kernel.
    bool softCell_ = false;
    SoftCellBlend softPlan_;
    std::vector<std::uint32_t*> lineRows_;  // where each source line of a cell-mix rectangle is drawn
    std::vector<std::uint32_t> aside_;      // the lines no output row shows alone
    ChangeTracker tracker_;
    ScalePlan plan_;
    bool valid_ = false;
    Surface last_{};
    DisplayMode mode_ = DisplayMode::Text;
    int hx0_ = 0, hx1_ = 0;  // output columns of the rectangle being drawn
    std::vector<Rect> sourceChanges_;
    std::vector<Rect> changed_;
    std::vector<std::uint32_t> line_;        // one source row before a fractional horizontal step
    std::vector<std::uint32_t> scratch_[2];  // source rows kept for blending
    // Two text rows drawn whole (a text row's lines are consecutive source
    // rows, so the two kept rows of a blend lie in one or in both).
    std::vector<std::uint32_t> band_[2];
    int bandRow_[2] = {-1, -1};
    std::ptrdiff_t bandPitch_ = 0;
    std::vector<std::uint32_t> picture_;  // the whole picture, for a reduction
    std::vector<std::uint32_t> across_;   // a reduction's rows summed across, three channels a pixel
    AxisTaps tapsX_, tapsY_;
    ResamplePlan resampleX_;                // the fractional step across, when there is one
    std::vector<std::uint32_t> eightDots_;  // text lines as the font draws them, before their ninth dots
    std::vector<bool> darkRow_;             // per output row of the target
    std::vector<std::uint32_t> blended_;    // a blended row before it is dimmed
    std::vector<std::uint32_t> softRow_;    // a row with its neighbours, before a softened fractional step
    // The softened fractional step (blendWithinPixels) by the source pixels
    // the kernel reads.
    std::vector<std::uint16_t> softWeight_;
    std::vector<int> softPixel_[2], softTowards_[2];
};

}  // namespace plat::present
