/* Writes the AAC fixtures of the audio tests (ADTS, AAC-LC) with the VisualOn encoder of Debian's
 * libvo-aacenc-dev:
 *     cc make_fixtures.c -lvo-aacenc -lm -o make_fixtures && ./make_fixtures
 * tone_mono.aac:   32000 Hz mono, 0.5 s of a 440 Hz sine at half scale.
 * tone_stereo.aac: 44100 Hz stereo, 0.25 s, a 440 Hz sine on the left, silence on the right.
 * The tests never run this; the files are kept in the repository. */
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <vo-aacenc/cmnMemory.h>
#include <vo-aacenc/voAAC.h>

static int encode(const char* path, int rate, int channels, double seconds, int bitRate) {
    VO_AUDIO_CODECAPI api;
    VO_MEM_OPERATOR memory = {cmnMemAlloc, cmnMemFree, cmnMemSet, cmnMemCopy, cmnMemCheck};
    VO_CODEC_INIT_USERDATA user = {VO_IMF_USERMEMOPERATOR, &memory};
    VO_HANDLE handle = 0;
    AACENC_PARAM params = {rate, bitRate, (short)channels, 1};
    FILE* out = fopen(path, "wb");
    if (!out) return 1;
    voGetAACEncAPI(&api);
    api.Init(&handle, VO_AUDIO_CodingAAC, &user);
    api.SetParam(handle, VO_PID_AAC_ENCPARAM, &params);
    const long total = (long)(rate * seconds);
    /* Whole frames of 1024, then two silent frames so the encoder's delay is flushed. */
    const long frames = (total + 1023) / 1024 + 2;
    for (long f = 0; f < frames; ++f) {
        short pcm[1024 * 2];
        unsigned char aac[2048 * 2];
        for (int i = 0; i < 1024; ++i) {
            const long n = f * 1024 + i;
            const short s = n < total ? (short)(16384 * sin(2 * M_PI * 440 * n / rate)) : 0;
            pcm[i * channels] = s;
            if (channels == 2) pcm[i * 2 + 1] = 0;
        }
        VO_CODECBUFFER input = {(VO_PBYTE)pcm, (VO_U32)(1024 * channels * 2), 0};
        api.SetInputData(handle, &input);
        VO_CODECBUFFER output = {aac, sizeof aac, 0};
        VO_AUDIO_OUTPUTINFO info;
        memset(&info, 0, sizeof info);
        if (api.GetOutputData(handle, &output, &info) == VO_ERR_NONE) fwrite(aac, 1, output.Length, out);
    }
    api.Uninit(handle);
    fclose(out);
    return 0;
}

int main(void) {
    return encode("tone_mono.aac", 32000, 1, 0.5, 32000) | encode("tone_stereo.aac", 44100, 2, 0.25, 64000);
}
