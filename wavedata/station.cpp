#include "wavedata/station.h"

#include <utility>

CStationObj::CStationObj(std::string network_code, std::string station_code)
    : network(std::move(network_code)), station(std::move(station_code)), key(network + station)
{
}

CStationObj* Copy_Station(CStationObj* to, const CStationObj* from)
{
    if (!to || !from) return to;
    to->network = from->network;
    to->station = from->station;
    to->key = from->key;
    to->sensor = from->sensor;
    to->unit = from->unit;
    to->instrument = from->instrument;
    to->comment = from->comment;
    to->coordinate_system = from->coordinate_system;
    to->longitude = from->longitude;
    to->latitude = from->latitude;
    to->elevation = from->elevation;
    to->p_time = from->p_time;
    to->p_amplitude = from->p_amplitude;
    to->s_time = from->s_time;
    to->s_amplitude = from->s_amplitude;
    to->distance = from->distance;
    to->azimuth = from->azimuth;
    to->code = from->code;
    to->channel = from->channel;
    to->used = from->used;
    to->pick_code[0] = to->pick_code[1] = to->pick_code[2] = 0;
    return to;
}

std::unique_ptr<CStationObj> Clone_Station(const CStationObj* from)
{
    if (!from) return nullptr;
    auto copy = std::make_unique<CStationObj>();
    Copy_Station(copy.get(), from);
    return copy;
}
