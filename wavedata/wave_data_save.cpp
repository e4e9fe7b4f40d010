// ZQ_WaveData::SaveFile: the writer chosen by the end of the file name.
#include "wavedata/wave_data.h"

#include "signal/paths.h"
#include "wavedata/gse2_writer.h"
#include "wavedata/sac_writers.h"
#include "wavedata/seg2_writer.h"
#include "wavedata/text_writer.h"
#include "wavedata/write_sacs.h"

int ZQ_WaveData::SaveFile(const std::string& path, int text_mode, int first, int count)
{
    modification_count = 0;
    if (Path_Ends_With_Upper(path, "TXT"))
        return text_mode == 1 ? Write_WaveText(path, &header_, traces_, first, count)
                              : Write_WaveTextTab(path, &header_, traces_, first, count);
    if (Path_Ends_With_Upper(path, "GSE"))
        return Write_Gse2(path, &header_, traces_, first, count, "CM6") ? 1 : 0;
    if (Path_Ends_With_Upper(path, "SAC")) return Write_SacFiles(Path_Folder(path), this, first, count, -1);
    if (Path_Ends_With_Upper(path, "ACS")) return Write_Sacs(path, this, first, count, -1, true, false);
    const std::string target = path.substr(0, path.size() >= 3 ? path.size() - 3 : path.size()) + "sg2";
    const int format = seg2_format == 1 || seg2_format == 2 ? seg2_format : 4;
    return Write_Seg2(target, &header_, traces_, first, count, format);
}
